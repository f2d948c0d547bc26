// Drive names, device order, which drives count as recorders, and what profiles mean.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/imapi/drives/drive_identity.h"
#include "platform/imapi/drives/profiles.h"

namespace {

// Checks the helpers that turn raw drive data into names, a device order, a recorder yes or no,
// and a profile kind. The inputs are literals, and the tests depend on nothing but their own data.
// The recorder test and the kinds table belong together: a drive whose profiles are all read-only
// is no recorder, while one that lists writable profiles is.
TEST(BurnDriveIdentity, InquiryFieldsLoseTheirPaddingAndStopAtTheFieldsEnd) {
    char vendor[9] = "HL-DT-ST";  // full field: no terminator inside
    char product[17] = "DVDRAM GH24NSD1 ";
    char revision[5] = "LG00";
    char padded[9] = "  TSST  ";
    char empty[5] = "";
    EXPECT_EQ("HL-DT-ST", TrimInquiryField(vendor, sizeof vendor));
    EXPECT_EQ("DVDRAM GH24NSD1", TrimInquiryField(product, sizeof product));
    EXPECT_EQ("LG00", TrimInquiryField(revision, sizeof revision));
    EXPECT_EQ("TSST", TrimInquiryField(padded, sizeof padded));
    EXPECT_EQ("", TrimInquiryField(empty, sizeof empty));
    // Here the size argument is the only bound. A helper that looked for a terminator first would
    // read past the fourth byte.
    const char unterminated[4] = {'A', 'B', 'C', 'D'};
    EXPECT_EQ("ABCD", TrimInquiryField(unterminated, sizeof unterminated));
}

TEST(BurnDriveIdentity, DevicesSortInNaturalOrder) {
    // Digits compare as a number, so sr2 comes before sr10 because 2 is less than 10, where plain
    // string order would put sr10 first.
    std::vector<std::string> paths = {"/dev/sr10", "/dev/sr2", "/dev/sr0", "/dev/sr1", "/dev/scd0"};
    std::sort(paths.begin(), paths.end(), DevicePathBefore);
    EXPECT_EQ((std::vector<std::string>{"/dev/scd0", "/dev/sr0", "/dev/sr1", "/dev/sr2", "/dev/sr10"}), paths);
    // A path must not come before itself: std::sort requires a strict ordering, and its behaviour
    // is undefined without one.
    EXPECT_FALSE(DevicePathBefore("/dev/sr1", "/dev/sr1"));
    EXPECT_TRUE(DevicePathBefore("/dev/cdrom", "/dev/sr0"));
}

TEST(BurnDriveIdentity, OnlyDrivesThatWriteSomeMediumAreRecorders) {
    WriteAbilities reader;
    // Both profiles are kReadOnly in the kinds table below, so listing profiles is not enough to
    // count as a recorder.
    reader.profiles = {0x08, 0x10};
    EXPECT_FALSE(IsRecorder(reader));
    EXPECT_FALSE(IsRecorder(WriteAbilities{}));

    WriteAbilities cdWriter;
    cdWriter.cdr = true;
    EXPECT_TRUE(IsRecorder(cdWriter));

    WriteAbilities bdWriter;  // announced only through its profiles
    // No write flag is set here. The answer comes from 0x41 and 0x43, which are write-once and
    // overwritable, while 0x08 and 0x40 are read-only.
    bdWriter.profiles = {0x08, 0x40, 0x41, 0x43};
    EXPECT_TRUE(IsRecorder(bdWriter));
}

// Zero and 0xffff stay apart: the first means no profile at all, the second one that fits no known
// kind.
TEST(BurnDriveIdentity, ProfilesSortIntoKinds) {
    struct Case {
        int profile;
        ProfileKind kind;
    };
    const Case cases[] = {
        {0x00, ProfileKind::kNone},         {0x08, ProfileKind::kReadOnly},     {0x10, ProfileKind::kReadOnly},
        {0x40, ProfileKind::kReadOnly},     {0x42, ProfileKind::kReadOnly},     {0x09, ProfileKind::kWriteOnce},
        {0x11, ProfileKind::kWriteOnce},    {0x15, ProfileKind::kWriteOnce},    {0x1b, ProfileKind::kWriteOnce},
        {0x2b, ProfileKind::kWriteOnce},    {0x41, ProfileKind::kWriteOnce},    {0x0a, ProfileKind::kErasable},
        {0x13, ProfileKind::kErasable},     {0x14, ProfileKind::kErasable},     {0x12, ProfileKind::kOverwritable},
        {0x1a, ProfileKind::kOverwritable}, {0x43, ProfileKind::kOverwritable}, {0xffff, ProfileKind::kUnknown},
    };
    for (const Case& c : cases) {
        // The trace prints the profile in decimal, so a failure for 0x1a shows as 26.
        SCOPED_TRACE(c.profile);
        EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(KindOfProfile(c.profile)));
    }
    EXPECT_TRUE(IsRewritable(ProfileKind::kErasable));
    EXPECT_TRUE(IsRewritable(ProfileKind::kOverwritable));
    EXPECT_FALSE(IsRewritable(ProfileKind::kWriteOnce));
}

}  // namespace
