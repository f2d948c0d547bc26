// libisofs's struct iso_stream, which libisofs.h shows to C only (one member is named `class`),
// copied under names C++ accepts: C++ sees it as struct iso_stream itself, so that our streams are
// IsoStreams, and C as struct iso_stream_copy, which iso_stream_layout_check.c holds against
// libisofs's own declaration when the engine is built.
#pragma once

// libisofs.h comes before: libisofs_api.h in C++, libisofs.h itself in the C check.

#ifdef __cplusplus
struct iso_stream {
#else
struct iso_stream_copy {
#endif
    IsoStreamIface* iface;
    int refcount;
    void* data;
};
