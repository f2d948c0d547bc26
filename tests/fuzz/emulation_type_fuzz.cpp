// The boot image's emulation type from any image file: one of the four types, for every size and
// content.
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "mastering/boot_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile image("boot.img");
    image.Write(data, size);
    BYTE type = DetectEmulationType(image.path().c_str());
    if (type != kBootNoEmulation && type != kBoot12Floppy && type != kBoot144Floppy &&
        type != kBoot288Floppy)
        abort();
    const bool floppy = size >= 26 && (data[25] == 0 && (data[24] == 15 || data[24] == 18 || data[24] == 36));
    if (floppy != (type != kBootNoEmulation)) abort();
    return 0;
}
