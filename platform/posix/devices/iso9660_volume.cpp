/*
 * Checks a descriptor's signature and version before trusting its type, then takes the volume size
 * from a primary one as block count times block size. The caller must supply at least 130 bytes.
 */
#include "devices/iso9660_volume.h"

#include <cstring>

namespace {

constexpr unsigned char kPrimary = 1;
constexpr unsigned char kTerminator = 255;

uint32_t LittleEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

int ReadIsoDescriptor(const unsigned char* descriptor, uint64_t* volumeBytes) {
    if (memcmp(descriptor + 1, "CD001", 5) != 0 || descriptor[6] != 1) return -1;
    if (descriptor[0] == kTerminator) return -1;
    if (descriptor[0] != kPrimary) return 0;
    // ISO 9660 stores these numbers in both byte orders, little-endian first; only that half is
    // read.
    uint32_t blocks = LittleEndian32(descriptor + 80);
    uint32_t blockBytes = descriptor[128] | (descriptor[129] << 8);
    if (blocks == 0 || blockBytes == 0) return -1;
    *volumeBytes = static_cast<uint64_t>(blocks) * blockBytes;
    return 1;
}
