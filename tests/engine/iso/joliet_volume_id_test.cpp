// The Joliet label written into the image on its way to the recorder, for labels libisofs's UCS-2
// identifier cannot hold.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/imapi/iso/joliet_rules.h"
#include "platform/imapi/iso/joliet_volume_id.h"
#include "platform/imapi/wide_text.h"

namespace {

constexpr size_t kBlock = 2048;

// The first 20 blocks of an image: system area, then a primary descriptor, a Joliet descriptor
// labelled "_" as libisofs writes an emoji, and the terminator.
std::vector<uint8_t> ImageStart() {
    std::vector<uint8_t> image(20 * kBlock, 0xAA);
    auto descriptor = [&](size_t block, uint8_t type) {
        uint8_t* at = image.data() + block * kBlock;
        memset(at, 0, kBlock);
        at[0] = type;
        memcpy(at + 1, "CD001", 5);
        at[6] = 1;
        return at;
    };
    memcpy(descriptor(16, 1) + kVolumeIdentifierOffset, "_                               ", 32);
    uint8_t* joliet = descriptor(17, 2);
    memcpy(joliet + 88, "%/E", 3);
    const std::string field = EncodeJolietLabel(u"_");
    memcpy(joliet + kVolumeIdentifierOffset, field.data(), field.size());
    descriptor(18, 255);
    return image;
}

std::u16string JolietLabelOf(const std::vector<uint8_t>& image) { return DecodeJolietLabel(image.data() + 17 * kBlock); }

TEST(JolietVolumeId, WritesALabelOutsideTheBasicPlaneIntoTheJolietDescriptorOnly) {
    const std::string label = NarrowFromWide(u"\U0001F600 ok");
    std::vector<uint8_t> image = ImageStart();
    const std::vector<uint8_t> before = image;
    JolietVolumeId(label).Patch(0, image.data(), image.size());
    EXPECT_EQ(u"\U0001F600 ok", JolietLabelOf(image));
    // Nothing but the Joliet identifier changed.
    for (size_t i = 0; i < image.size(); ++i) {
        const bool identifier = i >= 17 * kBlock + kVolumeIdentifierOffset &&
                                i < 17 * kBlock + kVolumeIdentifierOffset + kJolietLabelBytes;
        if (!identifier) {
            ASSERT_EQ(before[i], image[i]) << "byte " << i;
        }
    }
}

TEST(JolietVolumeId, LeavesLibisofsOwnLabelWhenItHoldsEveryCharacter) {
    for (const char* label : {"DATA", "caf\xC3\xA9", ""}) {
        std::vector<uint8_t> image = ImageStart();
        const std::vector<uint8_t> before = image;
        JolietVolumeId(label).Patch(0, image.data(), image.size());
        EXPECT_EQ(before, image) << label;
    }
    std::vector<uint8_t> image = ImageStart();
    const std::vector<uint8_t> before = image;
    JolietVolumeId().Patch(0, image.data(), image.size());
    EXPECT_EQ(before, image);
}

TEST(JolietVolumeId, PatchesTheDescriptorInWhicheverReadHoldsIt) {
    const std::string label = NarrowFromWide(u"\U0001F600");
    // Reads of one block each: only the read holding block 17 changes it.
    std::vector<uint8_t> image = ImageStart();
    const JolietVolumeId volumeId(label);
    for (size_t block = 0; block < 20; ++block)
        volumeId.Patch(block * kBlock, image.data() + block * kBlock, kBlock);
    EXPECT_EQ(u"\U0001F600", JolietLabelOf(image));
    // A read that ends before the descriptor, and one that begins after it, leave it alone.
    std::vector<uint8_t> early = ImageStart();
    volumeId.Patch(0, early.data(), 17 * kBlock);
    volumeId.Patch(18 * kBlock, early.data() + 18 * kBlock, 2 * kBlock);
    EXPECT_EQ(u"_", JolietLabelOf(early));
    // A descriptor past the terminator is not the image's.
    std::vector<uint8_t> late = ImageStart();
    late[17 * kBlock] = 255;
    late[18 * kBlock] = 2;
    memcpy(late.data() + 18 * kBlock + 88, "%/E", 3);
    const std::vector<uint8_t> before = late;
    volumeId.Patch(0, late.data(), late.size());
    EXPECT_EQ(before, late);
}

}  // namespace
