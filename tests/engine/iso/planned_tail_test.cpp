// The tail of an image vouched for only when the directory records of the plain ISO 9660 tree, as
// they stream by, put every planned file at its planned block with its size, point nowhere else into
// the tail, and the image ends where the tail does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/imapi/iso/image_tail.h"
#include "support/iso9660_records.h"

namespace {

constexpr size_t kBlock = 2048;
constexpr uint32_t kBigOne = 3 * kBlock - 1;  // blocks 24-26
constexpr uint32_t kBigTwo = 6 * kBlock;      // blocks 28-33, after a filler at 27
constexpr uint64_t kImageBlocks = 34;

struct Records {
    uint32_t bigOneBlock = 24;
    uint32_t bigOneSize = kBigOne;
    uint32_t linkSize = kBigOne;
    uint8_t linkFlags = 0;
    uint32_t bigTwoBlock = 28;
    uint32_t smallBlock = 22;
};

// The primary descriptor; the root (block 20) with SMALL.;1 and BIG1.;1 and the folder SUB (block
// 21), which holds LINK.;1 (a second name of BIG1) and BIG2.;1.
std::vector<uint8_t> Image(const Records& r) {
    std::vector<uint8_t> image(kImageBlocks * kBlock, 0);
    WritePrimaryDescriptor(image.data() + 16 * kBlock, 20);
    uint8_t* root = image.data() + 20 * kBlock;
    size_t at = WriteIso9660Record(root, 0, std::string(1, '\0'), 20, kBlock, 2);
    at = WriteIso9660Record(root, at, std::string(1, '\1'), 20, kBlock, 2);
    at = WriteIso9660Record(root, at, "BIG1.;1", r.bigOneBlock, r.bigOneSize, 0);
    at = WriteIso9660Record(root, at, "SMALL.;1", r.smallBlock, 10, 0);
    WriteIso9660Record(root, at, "SUB", 21, kBlock, 2);
    uint8_t* sub = image.data() + 21 * kBlock;
    at = WriteIso9660Record(sub, 0, std::string(1, '\0'), 21, kBlock, 2);
    at = WriteIso9660Record(sub, at, std::string(1, '\1'), 20, kBlock, 2);
    at = WriteIso9660Record(sub, at, "BIG2.;1", r.bigTwoBlock, kBigTwo, 0);
    WriteIso9660Record(sub, at, "LINK.;1", 24, r.linkSize, r.linkFlags);
    return image;
}

PlannedTail Plan(std::vector<TailFile> extra = {}) {
    std::vector<TailFile> files(2);
    files[0].span.size = kBigOne;
    files[0].block = 24;
    files[1].span.size = kBigTwo;
    files[1].block = 28;
    for (TailFile& file : extra) files.push_back(file);
    return PlannedTail(24, kImageBlocks, std::move(files));
}

void PassAll(PlannedTail& tail, std::vector<uint8_t>& image, size_t readBlocks) {
    const size_t blocks = image.size() / kBlock;
    for (size_t block = 0; block < blocks; block += readBlocks)
        tail.Pass(block * kBlock, image.data() + block * kBlock, std::min(readBlocks, blocks - block) * kBlock);
}

TEST(PlannedTail, IsConfirmedWhenTheTreesRecordsPutEveryFileWherePlanned) {
    for (size_t readBlocks : {size_t{1}, size_t{3}, size_t{34}}) {
        std::vector<uint8_t> image = Image({});
        PlannedTail tail = Plan();
        PassAll(tail, image, readBlocks);
        EXPECT_TRUE(tail.Confirmed(kImageBlocks)) << readBlocks << " blocks a read";
        EXPECT_EQ(24u * kBlock, tail.FileOffset(0));
        EXPECT_EQ(uint64_t{kBigTwo}, tail.FileBytes(1));
    }
}

// A plan made without knowing the image's size counts from the tail's start until the layout tells
// where the image ends; one longer than the image plans nothing.
TEST(PlannedTail, ANotYetAnchoredPlanIsPlacedAtTheImagesEnd) {
    auto relative = [] {
        std::vector<TailFile> files(2);
        files[0].span.size = kBigOne;
        files[0].block = 0;
        files[1].span.size = kBigTwo;
        files[1].block = 4;
        return PlannedTail(0, 10, std::move(files), false);
    };
    PlannedTail tail = relative();
    EXPECT_FALSE(tail.Confirmed(kImageBlocks));
    tail.AnchorAtEnd(kImageBlocks);
    std::vector<uint8_t> image = Image({});
    PassAll(tail, image, 5);
    EXPECT_TRUE(tail.Confirmed(kImageBlocks));
    EXPECT_EQ(24u, tail.FirstBlock());
    EXPECT_EQ(28u * kBlock, tail.FileOffset(1));
    PlannedTail tooLong = relative();
    tooLong.AnchorAtEnd(9);
    EXPECT_TRUE(tooLong.Empty());
}

TEST(PlannedTail, IsRefusedWhenTheImageDiffersFromThePlanInAnyWay) {
    TailFile unrecorded;
    unrecorded.span.size = kBlock;
    unrecorded.block = 27;
    struct Case {
        const char* what;
        Records records;
        uint64_t imageBlocks;
        std::vector<TailFile> extra;
    } cases[] = {
        {"the image is longer than the tail", {}, kImageBlocks + 1, {}},
        {"a file elsewhere than planned", {24, kBigOne, kBigOne, 0, 30, 22}, kImageBlocks, {}},
        {"a file of another size", {24, kBigOne - 1, kBigOne, 0, 28, 22}, kImageBlocks, {}},
        {"two names of one place with two sizes", {24, kBigOne, kBigOne + 1, 0, 28, 22}, kImageBlocks, {}},
        {"a file in several extents", {24, kBigOne, kBigOne, 0x80, 28, 22}, kImageBlocks, {}},
        {"another file pointing into the tail", {24, kBigOne, kBigOne, 0, 28, 27}, kImageBlocks, {}},
        {"a planned file with no record", {}, kImageBlocks, {unrecorded}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = Image(c.records);
        PlannedTail tail = Plan(c.extra);
        PassAll(tail, image, 4);
        EXPECT_FALSE(tail.Confirmed(c.imageBlocks)) << c.what;
    }
    // Nothing planned, or nothing seen of the tree, vouches for nothing.
    PlannedTail none;
    std::vector<uint8_t> image = Image({});
    PassAll(none, image, 4);
    EXPECT_FALSE(none.Confirmed(kImageBlocks));
    EXPECT_FALSE(Plan().Confirmed(kImageBlocks));
}

}  // namespace
