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

// What the disc's descriptors describe, as far as they can be read. `bootImageBytes` is the boot
// image's size as recorded (its catalog entry counts emulated sectors, not bytes).
std::vector<DiscStructure> MapDiscStructures(DiscBlocks& disc, uint64_t bootImageBytes);
