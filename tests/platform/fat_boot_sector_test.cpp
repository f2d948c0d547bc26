/*
 * Tests the reading of a FAT boot sector into a geometry and the counting of free clusters in a
 * raw table. BootFields describes a volume, MakeBootSector lays it out as 512 bytes, and
 * ReadFatBootSector must accept or refuse the result. Tests start from a valid floppy or FAT32
 * volume and change single fields, so a refusal can be traced to one cause. The counting test
 * skips the boot sector and fills in the geometry by hand.
 */
#include "platform/posix/devices/fat_boot_sector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The defaults describe a valid 1.44 MB floppy: 2880 sectors of 512 bytes. The 32-bit fields stay
// zero because the 16-bit ones hold the sizes.
struct BootFields {
    unsigned bytesPerSector = 512;
    unsigned sectorsPerCluster = 1;
    unsigned reservedSectors = 1;
    unsigned fatCount = 2;
    unsigned rootEntries = 224;
    unsigned totalSectors16 = 2880;
    unsigned media = 0xF0;
    unsigned sectorsPerFat16 = 9;
    unsigned totalSectors32 = 0;
    unsigned sectorsPerFat32 = 0;
    unsigned char jump[3] = {0xEB, 0x3C, 0x90};
};

// FAT stores numbers with the low byte first: 2880 is 0x0B40 and becomes 0x40, 0x0B.
void PutWord(std::vector<unsigned char>& s, size_t at, unsigned v) {
    s[at] = v & 0xFF;
    s[at + 1] = (v >> 8) & 0xFF;
}

void PutDoubleWord(std::vector<unsigned char>& s, size_t at, unsigned v) {
    PutWord(s, at, v & 0xFFFF);
    PutWord(s, at + 2, v >> 16);
}

// Fields go to their fixed byte offsets and whatever is not set stays zero. Values are cut to the
// width of their field without a check, so a test must keep them in range.
std::vector<unsigned char> MakeBootSector(const BootFields& f) {
    std::vector<unsigned char> s(512, 0);
    s[0] = f.jump[0], s[1] = f.jump[1], s[2] = f.jump[2];
    PutWord(s, 11, f.bytesPerSector);
    s[13] = static_cast<unsigned char>(f.sectorsPerCluster);
    PutWord(s, 14, f.reservedSectors);
    s[16] = static_cast<unsigned char>(f.fatCount);
    PutWord(s, 17, f.rootEntries);
    PutWord(s, 19, f.totalSectors16);
    s[21] = static_cast<unsigned char>(f.media);
    PutWord(s, 22, f.sectorsPerFat16);
    PutDoubleWord(s, 32, f.totalSectors32);
    PutDoubleWord(s, 36, f.sectorsPerFat32);
    s[510] = 0x55, s[511] = 0xAA;
    return s;
}

BootFields Floppy144() { return BootFields(); }

// Zero in the root entries and in both 16-bit sizes sends the reader to the 32-bit fields. The
// table must be large enough as well: 1024 sectors hold 131072 four-byte entries, and the 130812
// clusters need 130814 with the two reserved ones.
BootFields Fat32Volume() {
    BootFields f;
    f.sectorsPerCluster = 8;
    f.reservedSectors = 32;
    f.rootEntries = 0;
    f.totalSectors16 = 0;
    f.totalSectors32 = 1048576;  // 512 MiB
    f.media = 0xF8;
    f.sectorsPerFat16 = 0;
    f.sectorsPerFat32 = 1024;
    return f;
}

}  // namespace

TEST(FatBootSector, FloppyReportsTheDataAreaAsWindowsDoes) {
    auto sector = MakeBootSector(Floppy144());
    FatGeometry g;
    ASSERT_TRUE(ReadFatBootSector(sector.data(), sector.size(), &g));
    EXPECT_EQ(g.type, FatType::Fat12);
    // The root folder has 224 entries of 32 bytes, which is 7168 bytes or 14 sectors.
    EXPECT_EQ(g.clusterCount, 2847u);  // 2880 - 1 - 2 * 9 - 14 root folder sectors
    EXPECT_EQ(FatTotalBytes(g), 1457664u);
    EXPECT_EQ(FatTableOffset(g), 512u);
    EXPECT_EQ(FatTableBytes(g), 9u * 512);
}

TEST(FatBootSector, Fat32TakesItsSizesFromTheExtendedFields) {
    auto sector = MakeBootSector(Fat32Volume());
    FatGeometry g;
    ASSERT_TRUE(ReadFatBootSector(sector.data(), sector.size(), &g));
    EXPECT_EQ(g.type, FatType::Fat32);
    // (1048576 - 32 - 2 * 1024) sectors, in whole clusters of 8.
    EXPECT_EQ(g.clusterCount, (1048576u - 32 - 2048) / 8);
    // A cluster is 8 sectors of 512 bytes, hence 4096.
    EXPECT_EQ(FatTotalBytes(g), uint64_t{g.clusterCount} * 4096);
}

TEST(FatBootSector, PartialClusterAtTheEndIsNotCounted) {
    BootFields f = Floppy144();
    // The metadata still takes 33 sectors. 2881 leaves 2848, exactly 1424 clusters of two sectors;
    // 2882 leaves 2849, and the odd sector is dropped.
    f.sectorsPerCluster = 2;
    f.totalSectors16 = 2881;  // data area 2848 sectors: 1424 clusters, no remainder
    FatGeometry g;
    auto sector = MakeBootSector(f);
    ASSERT_TRUE(ReadFatBootSector(sector.data(), sector.size(), &g));
    EXPECT_EQ(FatTotalBytes(g), 1424u * 1024);
    f.totalSectors16 = 2882;  // one sector more does not make a cluster
    sector = MakeBootSector(f);
    ASSERT_TRUE(ReadFatBootSector(sector.data(), sector.size(), &g));
    EXPECT_EQ(FatTotalBytes(g), 1424u * 1024);
}

TEST(FatBootSector, RefusesWhatIsNoFatBootSector) {
    struct Case {
        const char* name;
        // Each case damages one field of a sector that is otherwise valid, so the named rule is
        // what refuses it. With 33 sectors in all, the reserved sector, both tables and the root
        // folder leave no data area. With one sector to a table, 512 bytes hold 341 entries of 12
        // bits, far fewer than the 2847 clusters need.
        void (*spoil)(BootFields*);
    } cases[] = {
        {"no jump", [](BootFields* f) { f->jump[0] = 0; }},
        {"short jump without nop", [](BootFields* f) { f->jump[2] = 0; }},
        {"sector size 0", [](BootFields* f) { f->bytesPerSector = 0; }},
        {"sector size 600", [](BootFields* f) { f->bytesPerSector = 600; }},
        {"cluster size 3", [](BootFields* f) { f->sectorsPerCluster = 3; }},
        {"cluster size 0", [](BootFields* f) { f->sectorsPerCluster = 0; }},
        {"no reserved sector", [](BootFields* f) { f->reservedSectors = 0; }},
        {"no FAT", [](BootFields* f) { f->fatCount = 0; }},
        {"no root folder on FAT12", [](BootFields* f) { f->rootEntries = 0; }},
        {"media byte 0x12", [](BootFields* f) { f->media = 0x12; }},
        {"no sectors", [](BootFields* f) { f->totalSectors16 = 0; }},
        {"metadata fills the volume", [](BootFields* f) { f->totalSectors16 = 33; }},
        {"FAT too small for the clusters", [](BootFields* f) { f->sectorsPerFat16 = 1; }},
    };
    for (const Case& c : cases) {
        BootFields f = Floppy144();
        c.spoil(&f);
        auto sector = MakeBootSector(f);
        FatGeometry g;
        EXPECT_FALSE(ReadFatBootSector(sector.data(), sector.size(), &g)) << c.name;
    }
    auto sector = MakeBootSector(Floppy144());
    FatGeometry g;
    // The sector itself is valid, so the length of 511 alone must cause the refusal.
    EXPECT_FALSE(ReadFatBootSector(sector.data(), 511, &g)) << "short read";
    BootFields fat32 = Fat32Volume();
    // FAT32 keeps its root folder in ordinary clusters, so a count of fixed root entries
    // contradicts the rest of the sector.
    fat32.rootEntries = 512;
    sector = MakeBootSector(fat32);
    EXPECT_FALSE(ReadFatBootSector(sector.data(), sector.size(), &g)) << "FAT32 with a fixed root folder";
}

TEST(FatBootSector, CountsFreeClustersInEachEntryWidth) {
    FatGeometry g;
    // Entries 0 and 1 are reserved and stand for no cluster, so four clusters need six entries in
    // the table.
    g.clusterCount = 4;  // clusters 2 to 5
    // FAT12 packs two entries in three bytes: entries 0..5 = F0F, FFF, 000, 123, 000, FFF.
    const unsigned char fat12[] = {0x0F, 0xFF, 0xFF, 0x00, 0x30, 0x12, 0x00, 0xF0, 0xFF};
    g.type = FatType::Fat12;
    // Clusters 2 and 4 are zero. The bytes 00 30 12 show the packing: the first entry takes 00 and
    // the low half of 30, the second takes the high half of 30 and 12, giving 0x000 and 0x123.
    EXPECT_EQ(CountFreeFatClusters(g, fat12, sizeof fat12), 2u);
    const unsigned char fat16[] = {0xF0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 3, 0, 0, 0};
    g.type = FatType::Fat16;
    // Clusters 2, 3 and 5 are zero; cluster 4 holds 3, a link to the next cluster, and is in use.
    EXPECT_EQ(CountFreeFatClusters(g, fat16, sizeof fat16), 3u);
    // The top four bits of a FAT32 entry are reserved: 0xF0000000 is a free cluster.
    const unsigned char fat32[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0xF0,
                                   0xFF, 0xFF, 0xFF, 0x0F, 5, 0, 0, 0, 0, 0, 0, 0};
    g.type = FatType::Fat32;
    // Cluster 2 is free despite its reserved bits and cluster 5 is plain zero. In the first 12
    // bytes only entries 0 to 2 fit, which leaves cluster 2 as the one free cluster.
    EXPECT_EQ(CountFreeFatClusters(g, fat32, sizeof fat32), 2u);
    // A table cut short counts only the entries it holds.
    EXPECT_EQ(CountFreeFatClusters(g, fat32, 12), 1u);
}
