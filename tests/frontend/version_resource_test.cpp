// The quarrend executable carries its version resource.
#include <gtest/gtest.h>

#include <vector>

#include "support/version_block.h"

namespace {

TEST(QuarrendVersionResource, NamesTheProgramAndItsVersion) {
    std::vector<BYTE> block = ReadVersionBlock(QUARREND_BINARY);
    // An empty block would leave the lookups below nothing to search, so the test stops here.
    ASSERT_FALSE(block.empty());
    // The two versions differ in their last part, 130 against 0.
    EXPECT_EQ(VersionString(block, "FileVersion"), "1, 0, 0, 130");
    EXPECT_EQ(VersionString(block, "ProductVersion"), "1, 0, 0, 0");
    EXPECT_EQ(VersionString(block, "ProductName"), "Command-line CD recording tool for Windows XP and Windows 2003");
}

}  // namespace
