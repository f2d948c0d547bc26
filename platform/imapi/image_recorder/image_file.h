// The file behind an image recorder: what "disc" it holds, emptying it, and writing a new image
// that replaces it only when complete. Each works on the image its hold names (image_hold.h).
#pragma once

#include <cstdint>

#include <imapi.h>

#include "platform/imapi/image_recorder/image_hold.h"
#include "platform/imapi/recorder_device.h"

// An 80-minute CD: 360,000 blocks of 2048 bytes.
constexpr int64_t kImageDiscBlocks = 360000;
constexpr int64_t kImageBlockSize = 2048;

// Blank (absent or empty) or holding data, and whether it can be written at all; fails when the
// image cannot be examined or is no regular file.
HRESULT ReadImageMedia(const ImageHold& hold, MediaState* state);

// Quick erase empties the file; full erase overwrites every byte with zeros first. The file stays
// the same file (owner, mode, links), so erasing needs only the right to write it.
HRESULT EraseImageFile(const ImageHold& hold, bool full);

// Writes the whole source to a temporary image in the image's folder and puts it in place of the
// held image. A cancel (IMAPI_E_USERABORT) or any failure leaves the held image as it was.
HRESULT WriteImageFile(ImageHold& hold, ImageSource& source, const WriteProgress& progress);

// Reads `count` blocks from block `first` of the held image, as committed: after a write the hold
// keeps the new image open for reading and writing. The disc ends where the image does: a block
// past its end is a read error, *blocksRead counting the blocks before it.
HRESULT ReadImageBlocks(const ImageHold& hold, int64_t first, int64_t count, uint8_t* buffer, int64_t* blocksRead);
