// The file behind an image recorder: what "disc" it holds, emptying it, and reading its blocks back.
// Each works on the image its hold names (image_hold.h); image_writing.h writes a new one.
#pragma once

#include <cstdint>
#include <string>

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

// Reads `count` blocks from block `first` of the image open as `fd` (the held image, or a new one
// not yet in place), named `path` in messages. The disc ends where the image does: a block past its
// end is a read error, *blocksRead counting the blocks before it.
HRESULT ReadImageBlocks(int fd, const std::string& path, int64_t first, int64_t count, uint8_t* buffer,
                        int64_t* blocksRead);
