// The pellow executable carries its version resource.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

std::string Query(const std::vector<BYTE>& block, const char* path) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path, &value, &length)) return "<none>";
    return static_cast<const char*>(value);
}

TEST(PellowVersionResource, NamesTheProgramAndItsVersion) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(PELLOW_BINARY, &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(PELLOW_BINARY, handle, size, block.data()));
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\FileVersion"), "1, 0, 0, 100");
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\ProductVersion"), "1, 0, 0, 100");
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\FileDescription"), "Floppy disk image grabber");
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\ProductName"), "Floppy disk image grabber");
}

}  // namespace
