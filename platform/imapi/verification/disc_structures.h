// The structures of a written disc, found from its own descriptors: the system area, each volume
// descriptor, the L and M path tables of the ISO 9660 and Joliet trees, every folder's directory
// (the path tables give their extents), the boot catalog and the boot image. Used to say what a
// block that differs holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/imapi/verification/disc_data_source.h"

struct DiscStructure {
    int64_t first = 0;
    int64_t blocks = 0;
    std::string name;  // "the L path table of the Joliet tree", "the directory of /a in the ISO 9660 tree"
};

// What the disc's descriptors describe, as far as they can be read. The volume descriptors are
// taken from `recordedDescriptors` (the set as it was sent to the recorder, from block 16) where
// given, so that a descriptor the disc holds wrong is still named for what it should be; the rest
// from the disc. `bootImageBytes` is the boot image's size as recorded (its catalog entry counts
// emulated sectors, not bytes).
std::vector<DiscStructure> MapDiscStructures(DiscBlocks& disc, const std::vector<uint8_t>& recordedDescriptors,
                                             uint64_t bootImageBytes);
