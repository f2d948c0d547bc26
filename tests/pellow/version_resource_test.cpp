// The pellow executable carries its version resource.
#include <gtest/gtest.h>

#include <vector>

#include "support/version_block.h"

namespace {

TEST(PellowVersionResource, NamesTheProgramAndItsVersion) {
    std::vector<BYTE> block = ReadVersionBlock(PELLOW_BINARY);
    // Stops the test on an empty block, which has no strings to look up.
    ASSERT_FALSE(block.empty());
    // Compared as text, so the commas and spaces count as well as the numbers.
    EXPECT_EQ(VersionString(block, "FileVersion"), "1, 0, 0, 100");
    EXPECT_EQ(VersionString(block, "ProductVersion"), "1, 0, 0, 100");
    EXPECT_EQ(VersionString(block, "FileDescription"), "Floppy disk image grabber");
    EXPECT_EQ(VersionString(block, "ProductName"), "Floppy disk image grabber");
}

}  // namespace
