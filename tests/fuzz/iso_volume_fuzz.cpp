// The ISO 9660 volume reader: any bytes as the volume descriptors of a disc image (which start 32 KiB
// into it), read one by one and through the volume measure.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "platform/posix/devices/iso9660_volume.h"
#include "platform/posix/devices/volume_size.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile image("disc.img");
    for (size_t at = 0; at + kIsoDescriptorBytes <= size; at += kIsoDescriptorBytes) {
        uint64_t bytes = 0;
        int found = ReadIsoDescriptor(data + at, &bytes);
        if (found < -1 || found > 1) abort();
    }
    image.Write(data, size, kIsoDescriptorOffset);
    VolumeSize volume;
    MeasureVolume(image.path(), false, &volume);
    return 0;
}
