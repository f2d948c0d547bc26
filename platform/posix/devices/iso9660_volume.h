// Reads the size of an ISO 9660 volume (a data CD or its image) from its primary volume descriptor.
#pragma once

#include <cstdint>

// Byte offset of the volume descriptors and the size of each.
constexpr uint64_t kIsoDescriptorOffset = 16 * 2048;
constexpr uint32_t kIsoDescriptorBytes = 2048;
// How many descriptors are looked at before giving up on finding the primary one.
constexpr int kIsoDescriptorsToScan = 16;

// Checks one volume descriptor. Answers 1 and the volume's bytes for a primary descriptor, 0 for
// another valid descriptor, -1 for a terminator or anything that is not an ISO 9660 descriptor.
int ReadIsoDescriptor(const unsigned char* descriptor, uint64_t* volumeBytes);
