// A libisofs stream's bytes as libisofs's writer reads them: opened, read 2 KB at a time, closed.
#pragma once

#include <string>

#include "platform/imapi/iso/libisofs_api.h"

// The bytes; "<failed>" when a call fails.
inline std::string ReadThroughStream(IsoStream* stream) {
    if (iso_stream_open(stream) < 0) return "<failed>";
    std::string out;
    char block[2048];
    int count;
    while ((count = iso_stream_read(stream, block, sizeof block)) > 0) out.append(block, count);
    iso_stream_close(stream);
    return count < 0 ? "<failed>" : out;
}
