// The boot image file read into the Joliet format's BootImage stream.
#pragma once

#include <imapi.h>

#include "mastering/boot_image.h"

// Copies the image file into the stream (with three times its length of zeros after it when
// padToFourTimes). A file that cannot be a boot image is refused with E_FAIL and its reason on
// standard error, naming the path: missing, unreadable, not a file, empty, not the size of the
// floppy its boot sector describes (when `floppy` is given), or larger than the stream takes.
HRESULT LoadBootImage(const char* path, IStream* stream, bool padToFourTimes, const FloppyKind* floppy = nullptr);
