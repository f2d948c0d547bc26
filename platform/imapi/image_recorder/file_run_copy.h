// Copies a staged file's run (file_runs.h) into the new image, in the kernel where it can
// (copy_file_range: one copy, or a shared extent on file systems that have them), and with reads
// and writes where it cannot. The file must still hold the bytes the image was laid out with: one
// that became shorter, grew or cannot be read fails the copy with a diagnostic naming it.
#pragma once

#include <cstdint>
#include <functional>

#include <imapi.h>

#include "platform/imapi/file_runs.h"

class TemporaryImage;

// Called between steps of a long copy with the bytes copied so far; true asks to stop.
using RunCopyProgress = std::function<bool(uint64_t copied)>;

// S_OK, IMAPI_E_USERABORT when asked to stop, IMAPI_E_FILEACCESS with `*sourceFailed` set when the
// file changed or could not be read, or the image's own failure (each reported).
HRESULT CopyFileRun(const FileRun& run, TemporaryImage& image, uint64_t at, const RunCopyProgress& progress,
                    bool* sourceFailed);
