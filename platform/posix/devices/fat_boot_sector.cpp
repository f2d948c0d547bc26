/*
 * Turns a boot sector into a checked FatGeometry, and a copy of the FAT into a count of free
 * clusters. ReadFatBootSector reads the raw fields, rejects impossible ones, then lays out the
 * clusters, which also settles the FAT type. The size and counting functions rely on a geometry
 * that passed those checks.
 */
#include "devices/fat_boot_sector.h"

namespace {

constexpr size_t kBootSectorBytes = 512;
// The FAT specification tells FAT12 from FAT16 by the count of clusters alone: 4,084 or fewer is FAT12.
constexpr uint32_t kMaxFat12Clusters = 4084;
// Cluster numbers above this are reserved values in every FAT type.
constexpr uint32_t kMaxClusters = 0x0FFFFFF4;

uint32_t Word(const unsigned char* p) { return p[0] | (p[1] << 8); }

uint32_t DoubleWord(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

bool HasBootJump(const unsigned char* sector) {
    // Either a near jump, or a short jump followed by a NOP in the third byte.
    return sector[0] == 0xE9 || (sector[0] == 0xEB && sector[2] == 0x90);
}

bool IsMediaByte(unsigned char media) { return media == 0xF0 || media >= 0xF8; }

void ReadFields(const unsigned char* sector, FatGeometry* g) {
    g->bytesPerSector = Word(sector + 11);
    g->sectorsPerCluster = sector[13];
    g->reservedSectors = Word(sector + 14);
    g->fatCount = sector[16];
    g->rootEntries = Word(sector + 17);
    // A zero 16-bit sector count means the count is in the 32-bit field.
    g->totalSectors = Word(sector + 19) != 0 ? Word(sector + 19) : DoubleWord(sector + 32);
    uint32_t sectorsPerFat16 = Word(sector + 22);
    // A FAT32 boot sector keeps its FAT size in the extended fields and has no fixed root folder.
    g->type = sectorsPerFat16 == 0 ? FatType::Fat32 : FatType::Fat16;
    g->sectorsPerFat = sectorsPerFat16 != 0 ? sectorsPerFat16 : DoubleWord(sector + 36);
}

// IsPowerOfTwo also rejects zero, so the later divisions by sector and cluster size cannot divide
// by zero.
bool FieldsArePossible(const FatGeometry& g) {
    return g.bytesPerSector >= 512 && g.bytesPerSector <= 4096 && IsPowerOfTwo(g.bytesPerSector) &&
           IsPowerOfTwo(g.sectorsPerCluster) && g.reservedSectors >= 1 && g.fatCount >= 1 &&
           g.sectorsPerFat >= 1 && g.totalSectors >= 1 && (g.type != FatType::Fat32 || g.rootEntries == 0) &&
           (g.type == FatType::Fat32 || g.rootEntries != 0);
}

uint64_t RootFolderSectors(const FatGeometry& g) {
    // Rounds up to whole sectors: 224 entries of 32 bytes are 7,168 bytes, 14 sectors of 512.
    // FAT32 has no entries here and gets 0.
    return (static_cast<uint64_t>(g.rootEntries) * 32 + g.bytesPerSector - 1) / g.bytesPerSector;
}

uint64_t FatEntryBits(FatType type) { return type == FatType::Fat12 ? 12 : type == FatType::Fat16 ? 16 : 32; }

// Lays out the data area; false when the metadata does not fit the volume or the FAT cannot hold
// an entry for every cluster.
bool LayOutClusters(FatGeometry* g) {
    // Widened to 64 bits because fatCount times sectorsPerFat can exceed 32. A floppy with 1
    // reserved sector, 2 FATs of 9 sectors and 14 root sectors has 33.
    uint64_t metadata = g->reservedSectors + static_cast<uint64_t>(g->fatCount) * g->sectorsPerFat +
                        RootFolderSectors(*g);
    if (metadata >= g->totalSectors) return false;
    // Sectors left over after the last whole cluster are not counted. With 2,880 sectors, 33 of
    // metadata and one sector per cluster, 2,847 clusters remain, which makes the type FAT12.
    uint64_t clusters = (g->totalSectors - metadata) / g->sectorsPerCluster;
    if (clusters == 0 || clusters > kMaxClusters) return false;
    g->clusterCount = static_cast<uint32_t>(clusters);
    // Fat16 from ReadFields was provisional. The final type must be set before the entry width is
    // used below.
    if (g->type != FatType::Fat32) g->type = clusters <= kMaxFat12Clusters ? FatType::Fat12 : FatType::Fat16;
    uint64_t entries = FatTableBytes(*g) * 8 / FatEntryBits(g->type);
    // Entries 0 and 1 belong to no cluster, hence the 2. Nine sectors of 512 bytes hold 3,072
    // FAT12 entries, enough for 2,847 clusters.
    return entries >= clusters + 2;
}

uint32_t FatEntry(FatType type, const unsigned char* table, uint32_t index) {
    switch (type) {
        case FatType::Fat12: {
            // Two 12-bit entries share three bytes: entry 2 is the low 12 bits of the word at byte
            // 3, entry 3 the high 12 bits of the word at byte 4.
            uint32_t pair = Word(table + index + index / 2);
            return index % 2 ? pair >> 4 : pair & 0x0FFF;
        }
        case FatType::Fat16:
            return Word(table + 2 * static_cast<size_t>(index));
        case FatType::Fat32:
            // The top four bits of a FAT32 entry are reserved and not part of its value.
            return DoubleWord(table + 4 * static_cast<size_t>(index)) & 0x0FFFFFFF;
    }
    // Not zero, so an unknown type would never count as free.
    return 1;
}

}  // namespace

bool ReadFatBootSector(const unsigned char* sector, size_t size, FatGeometry* geometry) {
    if (size < kBootSectorBytes || !HasBootJump(sector) || !IsMediaByte(sector[21])) return false;
    // Filled locally, so the caller's geometry stays unchanged on failure.
    FatGeometry g;
    ReadFields(sector, &g);
    if (!FieldsArePossible(g) || !LayOutClusters(&g)) return false;
    *geometry = g;
    return true;
}

uint64_t FatClusterBytes(const FatGeometry& g) {
    return static_cast<uint64_t>(g.sectorsPerCluster) * g.bytesPerSector;
}

uint64_t FatTotalBytes(const FatGeometry& g) { return g.clusterCount * FatClusterBytes(g); }

uint64_t FatTableOffset(const FatGeometry& g) {
    return static_cast<uint64_t>(g.reservedSectors) * g.bytesPerSector;
}

uint64_t FatTableBytes(const FatGeometry& g) { return static_cast<uint64_t>(g.sectorsPerFat) * g.bytesPerSector; }

uint32_t CountFreeFatClusters(const FatGeometry& g, const unsigned char* table, size_t size) {
    uint32_t free = 0;
    uint64_t bits = FatEntryBits(g.type);
    // clusterCount is at most kMaxClusters, so adding 2 cannot wrap. A table copy that is too
    // short ends the count early, leaving the clusters beyond it uncounted.
    for (uint32_t index = 2; index < g.clusterCount + 2u; ++index) {
        // The last byte an entry touches must be inside the table copy.
        if ((index * bits + bits + 7) / 8 > size) break;
        if (FatEntry(g.type, table, index) == 0) ++free;
    }
    return free;
}
