// The settings of the next disc that the Joliet format's property bag carries.
#pragma once

#include <cstdint>
#include <string>

#include "platform/boot_emulation.h"


struct DiscLayout {
    std::string volumeName;  // UTF-8, at most 16 UTF-16 units
    bool bootable = false;
    uint8_t bootPlatform = 0;
    uint8_t bootEmulation = kBootNoEmulation;
    std::string bootImage;   // the boot image's bytes
    // Large files begin on 4 KiB boundaries of the image (iso/extent_alignment.h); only for a
    // recorder that takes them as file runs.
    bool alignLargeFiles = false;
};
