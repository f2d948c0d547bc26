#include "pellow/drive_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(PellowDrivePaths, BuildsRootAndDevicePaths) {
    CHAR path[MAX_PATH];
    BuildRootPath("a:", path);
    EXPECT_STREQ(path, "a:\\");
    BuildDevicePath("a:", path);
    EXPECT_STREQ(path, "\\\\.\\a:");
}

TEST(PellowDrivePaths, NeverRunPastTheBuffer) {
    // Guard bytes after the buffer would show a write past its end.
    struct {
        CHAR path[MAX_PATH];
        CHAR guard[16];
    } block;
    memset(block.guard, 'G', sizeof block.guard);
    std::string longDrive(400, 'z');
    BuildRootPath(longDrive.c_str(), block.path);
    EXPECT_EQ(strlen(block.path), 259u);
    EXPECT_EQ(std::string(block.path + 256), "zz\\");
    BuildDevicePath(longDrive.c_str(), block.path);
    EXPECT_EQ(strlen(block.path), 259u);
    EXPECT_EQ(std::string(block.path, 4), "\\\\.\\");
    EXPECT_EQ(std::string(block.guard, sizeof block.guard), std::string(16, 'G'));
}

TEST(PellowDrivePaths, DoNotSplitACharacterAtTheBound) {
    CHAR path[MAX_PATH];
    // 257 ASCII bytes, then a two-byte character that would straddle the 258-byte bound.
    std::string drive = std::string(257, 'a') + "\xC3\xA9" + "tail";
    BuildRootPath(drive.c_str(), path);
    EXPECT_EQ(std::string(path), std::string(257, 'a') + "\\");
}
