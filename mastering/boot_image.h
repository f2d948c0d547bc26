// The boot image step of the disc properties: El Torito properties of the Joliet format and the
// image's bytes copied into the format's boot image stream.
#pragma once

#include <imapi.h>

// El Torito media types, read from the sectors-per-track word of a floppy's boot sector.
constexpr BYTE kNoEmulation = 0;
constexpr BYTE kFloppy12Emulation = 1;
constexpr BYTE kFloppy144Emulation = 2;

// The emulation type of the image file; kNoEmulation when it cannot be opened or is too short.
BYTE DetectEmulationType(const char* path);

// Writes the boot properties and loads the image. A failing read of the bag, and the final hand-back,
// end the run by the fail-and-exit rule.
void SetBootImageProperties(IJolietDiscMaster* joliet, const char* path);
