// Reads a written disc back through its recorder and compares it with what was sent to it (every
// block, track_comparison.h) and with what was staged: libisofs's
// reader imports the disc's Rock Ridge tree and then its Joliet tree, each is compared with the
// staged tree, then the volume label, and the bytes of every file (with its source as it is now)
// and of the boot image. Every difference is named on standard error.
#pragma once

#include <cstdint>
#include <functional>

#include <imapi.h>

#include "platform/imapi/iso/disc_layout.h"
#include "platform/imapi/iso/staged_tree.h"
#include "platform/imapi/recorder_device.h"
#include "platform/imapi/verification/track_digests.h"

struct VerificationResult {
    uint32_t files = 0;
    uint32_t folders = 0;
    uint64_t bytes = 0;
    bool bootImage = false;
    uint32_t differences = 0;
};

// Called with the blocks compared so far and their total; returns true when the user asked to stop.
using VerifyProgress = std::function<bool(int64_t done, int64_t total)>;

// Asked while nothing is counted yet (the trees are being read); true when the user asked to stop.
using VerifyStop = std::function<bool()>;

// S_OK when the disc holds what was staged, DISC_E_VERIFYFAILED when it does not, IMAPI_E_USERABORT
// when the progress or `stop` asked to stop. The staged tree must be as it was recorded, and is left so.
// With `digests` (of what streamed to the recorder), the whole track is read back and compared
// with them first.
HRESULT VerifyDisc(StagedTree& staged, const DiscLayout& layout, RecorderDevice& device, const TrackDigests* digests,
                   const VerifyProgress& progress, const VerifyStop& stop, VerificationResult* result);
