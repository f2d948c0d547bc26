// The settings of the next disc that the Joliet format's property bag carries.
#pragma once

#include <cstdint>
#include <string>

// El Torito emulation types as the BootImageEmulationType property gives them.
constexpr uint8_t kBootNoEmulation = 0;
constexpr uint8_t kBoot12Floppy = 1;
constexpr uint8_t kBoot144Floppy = 2;
constexpr uint8_t kBoot288Floppy = 3;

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

// The exact size a floppy emulation type demands, or 0 for no emulation.
uint64_t FloppyImageSize(uint8_t emulation);
