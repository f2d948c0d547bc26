// The FAT boot sector reader on any first sector, and a volume measured from any image file: the
// geometry must stay inside what the sector can describe, and no boot sector may make the measuring
// read or allocate more than the image holds.
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "platform/posix/devices/fat_boot_sector.h"
#include "platform/posix/devices/volume_size.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile image("floppy.img");
    FatGeometry geometry;
    if (ReadFatBootSector(data, size, &geometry)) {
        if (geometry.clusterCount == 0 || FatClusterBytes(geometry) == 0) abort();
        if (FatTotalBytes(geometry) / FatClusterBytes(geometry) != geometry.clusterCount) abort();
        const uint64_t tableOffset = FatTableOffset(geometry);
        const size_t inInput = tableOffset < size ? size - static_cast<size_t>(tableOffset) : 0;
        if (CountFreeFatClusters(geometry, data + (size - inInput), inInput) > geometry.clusterCount) abort();
    }
    image.Write(data, size);
    VolumeSize volume;
    if (MeasureVolume(image.path(), true, &volume) == ERROR_SUCCESS && volume.freeBytes > volume.totalBytes) abort();
    return 0;
}
