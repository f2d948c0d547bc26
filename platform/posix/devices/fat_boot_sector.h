// Reads the geometry of a FAT file system from its boot sector, and the volume size Windows reports
// for it: the data area's whole clusters times the cluster size.
#pragma once

#include <cstddef>
#include <cstdint>

enum class FatType { Fat12, Fat16, Fat32 };

struct FatGeometry {
    uint32_t bytesPerSector = 0;
    uint32_t sectorsPerCluster = 0;
    uint32_t reservedSectors = 0;
    uint32_t fatCount = 0;
    uint32_t rootEntries = 0;
    uint32_t totalSectors = 0;
    uint32_t sectorsPerFat = 0;
    FatType type = FatType::Fat12;
    uint32_t clusterCount = 0;  // clusters in the data area (numbered from 2)
};

// The boot sector is at least the first 512 bytes of the volume. False when they hold no FAT boot
// sector this reader recognises (wrong jump, impossible fields, metadata larger than the volume, a
// FAT too small for the clusters).
bool ReadFatBootSector(const unsigned char* sector, size_t size, FatGeometry* geometry);

uint64_t FatClusterBytes(const FatGeometry& geometry);
// Total bytes of the volume: clusters x cluster size.
uint64_t FatTotalBytes(const FatGeometry& geometry);
// Byte offset and size of the first FAT.
uint64_t FatTableOffset(const FatGeometry& geometry);
uint64_t FatTableBytes(const FatGeometry& geometry);
// Free clusters in a copy of the first FAT (entries 2 to clusterCount+1 that are zero).
uint32_t CountFreeFatClusters(const FatGeometry& geometry, const unsigned char* table, size_t size);
