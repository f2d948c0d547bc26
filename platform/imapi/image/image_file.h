// The file behind an image recorder: what "disc" it holds, emptying it, and writing a new image
// beside it that replaces it only when complete.
#pragma once

#include <cstdint>
#include <string>

#include <imapi.h>

#include "platform/imapi/recorder_device.h"

// An 80-minute CD: 360,000 blocks of 2048 bytes.
constexpr int64_t kImageDiscBlocks = 360000;
constexpr int64_t kImageBlockSize = 2048;

// Blank (absent or empty) or holding data; fails when the target cannot be examined.
HRESULT ReadImageMedia(const std::string& target, MediaState* state);

// Quick erase empties the file; full erase overwrites every byte with zeros first.
HRESULT EraseImageFile(const std::string& target, bool full);

// Writes the whole source to a temporary file in the target's folder and renames it into place.
// A cancel (IMAPI_E_USERABORT) or any failure removes the temporary file and leaves the target alone.
HRESULT WriteImageFile(const std::string& target, ImageSource& source, const WriteProgress& progress);
