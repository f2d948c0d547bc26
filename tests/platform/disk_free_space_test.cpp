#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cctype>
#include <string>

#include <windows.h>

#include "support/system_tool.h"
#include "support/temp_device_map.h"

namespace {

struct Sizes {
    BOOL ok = FALSE;
    DWORD error = 0;
    ULONGLONG toCaller = 0, total = 0, free = 0;
};

Sizes AskSizes(const char* root) {
    ULARGE_INTEGER toCaller{}, total{}, free{};
    Sizes sizes;
    SetLastError(0);
    sizes.ok = GetDiskFreeSpaceExA(root, &toCaller, &total, &free);
    sizes.error = GetLastError();
    sizes.toCaller = toCaller.QuadPart, sizes.total = total.QuadPart, sizes.free = free.QuadPart;
    return sizes;
}

// Makes a FAT image with mkfs.fat and puts a file of the given size on it with mtools.
std::string MakeFatImage(const TempDeviceMap& map, const std::string& name, const std::string& mkfsArguments,
                         size_t fileBytes) {
    std::string image = map.files().path() + "/" + name;
    std::string file = map.files().WriteFile(name + ".content", std::string(fileBytes, 'x'));
    bool ok = false;
    RunShell(SystemTool("mkfs.fat") + " -C " + mkfsArguments.substr(0, mkfsArguments.rfind(' ')) + " '" + image + "' " +
                 mkfsArguments.substr(mkfsArguments.rfind(' ') + 1) + " >/dev/null && mcopy -i '" + image + "' '" +
                 file + "' ::file.bin",
             &ok);
    EXPECT_TRUE(ok) << "mkfs.fat/mcopy failed for " << name;
    return image;
}

// The number that ends just before `marker` in `text`, its digits grouped by spaces or not; ~0 when
// there is none.
ULONGLONG NumberBefore(const std::string& text, const std::string& marker) {
    size_t end = text.find(marker);
    if (end == std::string::npos) return ~0ull;
    size_t start = end;
    while (start > 0 && (isdigit(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == ' ')) --start;
    std::string digits;
    for (char c : text.substr(start, end - start))
        if (c != ' ') digits += c;
    return digits.empty() ? ~0ull : std::stoull(digits);
}

// The number that follows `marker` in `text`; ~0 when there is none.
ULONGLONG NumberAfter(const std::string& text, const std::string& marker) {
    size_t start = text.find(marker);
    if (start == std::string::npos) return ~0ull;
    start += marker.size();
    size_t end = start;
    while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return end == start ? ~0ull : std::stoull(text.substr(start, end - start));
}

// What mtools, reading the FAT itself, says is free.
ULONGLONG MtoolsFreeBytes(const std::string& image) {
    return NumberBefore(RunShell("mdir -i '" + image + "' ::"), " bytes free");
}

}  // namespace

TEST(DiskFreeSpace, FatImagesReportClustersTimesClusterSizeAndTheFreeClusters) {
    TempDeviceMap map;
    struct Case {
        const char* name;
        const char* mkfs;  // options, then the size in KiB
        ULONGLONG total;   // the data area in whole clusters
    } cases[] = {
        // The size Windows gives for a 1.44 MB floppy: 2847 clusters of 512 bytes.
        {"floppy.img", "-F 12 1440", 1457664},
        // 32 MiB, FAT16 with 4-sector clusters: 65536 - 4 - 2*64 - 32 sectors = 16343 clusters.
        {"fat16.img", "-F 16 -s 4 -R 4 -f 2 -r 512 32768", 16343ull * 2048},
        // 64 MiB, FAT32, one-sector clusters: 131072 - 32 - 2 * 1009 sectors.
        {"fat32.img", "-F 32 -s 1 -R 32 65536", (131072ull - 32 - 2 * 1009) * 512},
    };
    char letter = 'a';
    for (const Case& c : cases) {
        std::string image = MakeFatImage(map, c.name, c.mkfs, 5000);
        map.Map(letter, image);
        char root[] = {letter, ':', '\\', '\0'};
        Sizes sizes = AskSizes(root);
        ASSERT_TRUE(sizes.ok) << c.name << " error " << sizes.error;
        EXPECT_EQ(sizes.total, c.total) << c.name;
        EXPECT_EQ(sizes.free, MtoolsFreeBytes(image)) << c.name;
        EXPECT_EQ(sizes.toCaller, sizes.free) << c.name;
        ++letter;
    }
}

TEST(DiskFreeSpace, TotalAloneNeedsNoFreeOutputs) {
    TempDeviceMap map;
    map.Map('a', MakeFatImage(map, "floppy.img", "-F 12 1440", 0));
    ULARGE_INTEGER total{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("a:\\", nullptr, &total, nullptr));
    EXPECT_EQ(total.QuadPart, 1457664u);
}

TEST(DiskFreeSpace, IsoImageReportsItsVolumeAndNoFreeSpace) {
    TempDeviceMap map;
    std::string folder = map.files().MakeDir("content");
    map.files().WriteFile("content/a.txt", std::string(100000, 'a'));
    std::string iso = map.files().path() + "/disc.iso";
    bool ok = false;
    RunShell("genisoimage -quiet -J -o '" + iso + "' '" + folder + "'", &ok);
    ASSERT_TRUE(ok);
    ULONGLONG volumeBlocks = NumberAfter(RunShell("isoinfo -d -i '" + iso + "'"), "Volume size is: ");
    ASSERT_NE(volumeBlocks, ~0ull);
    map.Map('x', iso);
    Sizes sizes = AskSizes("x:\\");
    ASSERT_TRUE(sizes.ok) << sizes.error;
    EXPECT_EQ(sizes.total, volumeBlocks * 2048);
    EXPECT_EQ(sizes.free, 0u);
}

// A boot sector alone that claims a FAT32 table of 8 TiB: the free space is counted in what the
// image holds, instead of the whole claimed table being allocated and read.
TEST(DiskFreeSpace, ATableLargerThanTheImageIsReadOnlyAsFarAsTheImageGoes) {
    TempDeviceMap map;
    std::string sector(512, '\0');
    const unsigned char fields[][2] = {{0, 0xEB}, {1, 0x58}, {2, 0x90}, {12, 0x10},  // 4096 bytes a sector
                                       {13, 128}, {14, 1}, {16, 1}, {21, 0xF8},   // clusters, reserved, FATs, media
                                       {32, 0xFF}, {33, 0xFF}, {34, 0xFF}, {35, 0xFF},  // sectors
                                       {36, 0xFF}, {37, 0xFF}, {38, 0xFF}, {39, 0x7F}}; // sectors a FAT
    for (const auto& field : fields) sector[field[0]] = static_cast<char>(field[1]);
    map.Map('a', map.files().WriteFile("claims.img", sector + std::string(8192, '\0')));
    Sizes sizes = AskSizes("a:\\");
    ASSERT_TRUE(sizes.ok) << sizes.error;
    EXPECT_EQ(sizes.total, ((0xFFFFFFFFull - 1 - 0x7FFFFFFFull) / 128) * 128 * 4096);
    EXPECT_EQ(sizes.free, (4608ull / 4 - 2) * 128 * 4096);  // the zero entries after the reserved sector
}

TEST(DiskFreeSpace, FailsWithoutAFileSystemItKnows) {
    TempDeviceMap map;
    map.Map('a', map.files().WriteFile("zeros.img", std::string(1474560, '\0')));
    map.Map('b', map.files().WriteFile("tiny.img", "short"));
    map.Map('x', map.files().path() + "/blank.iso");
    map.Map('y', map.files().WriteFile("empty.iso", ""));
    map.Map('g', map.files().path() + "/gone.img");
    struct Case {
        const char* root;
        DWORD error;
    } cases[] = {
        {"a:\\", ERROR_UNRECOGNIZED_VOLUME}, {"b:\\", ERROR_UNRECOGNIZED_VOLUME},
        {"x:\\", ERROR_NOT_READY},           {"y:\\", ERROR_NOT_READY},  // a blank disc
        {"g:\\", ERROR_PATH_NOT_FOUND},      {"q:\\", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        Sizes sizes = AskSizes(c.root);
        EXPECT_FALSE(sizes.ok) << c.root;
        EXPECT_EQ(sizes.error, c.error) << c.root;
    }
}

TEST(DiskFreeSpace, FoldersReportTheirFileSystem) {
    TempDeviceMap map;
    struct statvfs root;
    ASSERT_EQ(statvfs("/", &root), 0);
    Sizes sizes = AskSizes("c:\\");
    ASSERT_TRUE(sizes.ok);
    EXPECT_EQ(sizes.total, uint64_t{root.f_blocks} * root.f_frsize);
    EXPECT_LE(sizes.toCaller, sizes.free);
    EXPECT_TRUE(AskSizes(map.files().path().c_str()).ok);
    Sizes missing = AskSizes("/no/such/folder");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, ERROR_PATH_NOT_FOUND);
}
