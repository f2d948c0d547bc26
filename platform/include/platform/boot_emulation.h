// El Torito boot media types, as the Joliet format's BootImageEmulationType property carries them,
// and the floppy each type emulates: the exact size its image must have, and the sectors per track
// the floppy's FAT boot sector gives (15, 18 or 36), by which an image's type is recognised.
#pragma once

#include <cstdint>

constexpr uint8_t kBootNoEmulation = 0;
constexpr uint8_t kBoot12Floppy = 1;
constexpr uint8_t kBoot144Floppy = 2;
constexpr uint8_t kBoot288Floppy = 3;

struct FloppyKind {
    uint16_t sectorsPerTrack;
    uint8_t emulation;
    uint32_t imageBytes;
    const char* name;
};

constexpr FloppyKind kEmulatedFloppies[] = {
    {15, kBoot12Floppy, 1228800, "1.2 MB"},
    {18, kBoot144Floppy, 1474560, "1.44 MB"},
    {36, kBoot288Floppy, 2949120, "2.88 MB"},
};

// The floppy an emulation type stands for; nullptr for no emulation or a type El Torito lacks.
constexpr const FloppyKind* FloppyOfEmulation(uint8_t emulation) {
    for (const FloppyKind& floppy : kEmulatedFloppies)
        if (floppy.emulation == emulation) return &floppy;
    return nullptr;
}
