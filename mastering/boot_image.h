// The boot image step of the disc properties: El Torito properties of the Joliet format and the
// image's bytes copied into the format's boot image stream.
#pragma once

#include <imapi.h>

#include "platform/boot_emulation.h"

// The emulation type of the image file; kBootNoEmulation when it cannot be opened or is too short.
BYTE DetectEmulationType(const char* path);

// Writes the boot properties and loads the image. A failing read of the bag, an image that cannot
// be a boot image (said on standard error with its path), and the final hand-back end the run by
// the fail-and-exit rule.
void SetBootImageProperties(IJolietDiscMaster* joliet, const char* path);
