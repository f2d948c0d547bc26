// The boot image step of the disc properties: El Torito properties of the Joliet format and the
// image's bytes copied into the format's boot image stream.
#pragma once

#include <imapi.h>

// El Torito media types, read from the sectors-per-track word of a floppy's boot sector.
constexpr BYTE kNoEmulation = 0;
constexpr BYTE kFloppy12Emulation = 1;
constexpr BYTE kFloppy144Emulation = 2;
constexpr BYTE kFloppy288Emulation = 3;

// A floppy the boot sector can describe, and the exact size of its image.
struct FloppyKind {
    WORD sectorsPerTrack;
    BYTE emulation;
    DWORD imageBytes;
    const char* name;
};

// The emulation type of the image file; kNoEmulation when it cannot be opened or is too short.
BYTE DetectEmulationType(const char* path);
// The floppy of an emulation type; nullptr for no emulation.
const FloppyKind* FloppyOfEmulation(BYTE emulationType);

// Writes the boot properties and loads the image. A failing read of the bag, an image that cannot
// be a boot image (said on standard error with its path), and the final hand-back end the run by
// the fail-and-exit rule.
void SetBootImageProperties(IJolietDiscMaster* joliet, const char* path);
