// Compares the staged tree with one tree of the disc as libisofs's reader imported it: every staged
// file and folder present under the name that tree gives it, of the same kind and size, and nothing
// else there. Each difference is named; the files found are planned for the comparison of bytes.
#pragma once

#include <cstdint>

#include "platform/imapi/iso/libisofs_api.h"
#include "platform/imapi/verification/verification_findings.h"

enum class DiscTree { kRockRidge, kJoliet };

struct TreeTally {
    uint32_t files = 0;
    uint32_t folders = 0;  // beneath the root
    uint64_t bytes = 0;
};

void CompareTrees(IsoDir* staged, IsoDir* disc, DiscTree tree, Differences& differences, ContentPlan& plan,
                  TreeTally* tally);
