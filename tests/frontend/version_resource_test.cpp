// The quarrend executable carries its version resource.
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

TEST(QuarrendVersionResource, NamesTheProgramAndItsVersion) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(QUARREND_BINARY, &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(QUARREND_BINARY, handle, size, block.data()));
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\FileVersion"), "1, 0, 0, 130");
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\ProductVersion"), "1, 0, 0, 0");
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\ProductName"),
              "Command-line CD recording tool for Windows XP and Windows 2003");
}

}  // namespace
