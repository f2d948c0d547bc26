/*
 * Exercises version lookup through the Win32 calls on plain files that carry a marked text block,
 * and then the naming of the running executable. The version tests write a file into a temporary
 * directory; ReadBlock asks for its size and fetches that many bytes, and Query picks single
 * values out of them. The executable test changes the path held by the shared test environment and
 * sets it to an empty one before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "support/test_environment.h"
#include "platform/version_resource.h"
#include "support/temp_dir.h"

namespace {

// Each entry is a path, a null, a value and a null, so an empty value such as that of Comments
// leaves two nulls in a row. The literals are split after "\0" because "\03" in one piece would be
// read as a single octal escape.
const char kBlock[] = "leading bytes " VERSION_RESOURCE_BEGIN
                      "\\StringFileInfo\\040904b0\\FileVersion\0" "3, 1, 4, 1\0"
                      "\\StringFileInfo\\040904b0\\ProductName\0" "Test product\0"
                      "\\StringFileInfo\\040904b0\\Comments\0" "\0"
                      VERSION_RESOURCE_END " trailing bytes";

std::string BlockFile(const TempDir& dir, const std::string& content) {
    return dir.WriteFile("module.bin", content);
}

std::vector<BYTE> ReadBlock(const std::string& path) {
    // Starts at 99 so that the check below proves the size call itself wrote the zero.
    DWORD handle = 99;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    if (size > 0) {
        EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), handle, size, block.data()));
    }
    return block;
}

std::string Query(const std::vector<BYTE>& block, const char* path) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path, &value, &length)) return "<none>";
    EXPECT_EQ(length, strlen(static_cast<const char*>(value)) + 1);
    return static_cast<const char*>(value);
}

TEST(VersionInfo, FindsTheMarkedBlockAnywhereInTheFile) {
    TempDir dir;
    // The size is passed because the block holds nulls; built from the pointer alone, the string
    // would end at the first one.
    std::vector<BYTE> block = ReadBlock(BlockFile(dir, std::string(kBlock, sizeof kBlock)));
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\FileVersion"), "3, 1, 4, 1");
    // Both the table key and the value name differ in case from the file, and still match.
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904B0\\productname"), "Test product");
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\Comments"), "");
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\CompanyName"), "<none>");
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040704b0\\FileVersion"), "<none>");
}

TEST(VersionInfo, AFileWithoutABlockHasNoVersionInformation) {
    TempDir dir;
    struct Case {
        std::string content;
    } cases[] = {
        {"no block here"},
        {""},
        {VERSION_RESOURCE_MARKER},                                          // marker only
        {std::string(VERSION_RESOURCE_BEGIN) + "\\a\0b"},                   // unterminated
        {std::string(VERSION_RESOURCE_MARKER) + "\x02\\a" + std::string(3, '\0')},  // unknown format
    };
    for (const Case& c : cases) {
        std::string path = BlockFile(dir, c.content);
        DWORD handle = 0;
        EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), &handle), 0u) << c.content;
        EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    }
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeA((dir.path() + "/missing").c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(VersionInfo, AStrayMarkerBeforeTheBlockIsPassedOver) {
    TempDir dir;
    // The null is added as a char, since appending a literal "\0" would add nothing.
    std::string content = std::string(VERSION_RESOURCE_MARKER) + '\0' + "junk" + std::string(kBlock, sizeof kBlock);
    std::vector<BYTE> block = ReadBlock(BlockFile(dir, content));
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\FileVersion"), "3, 1, 4, 1");
}

TEST(VersionInfo, AShortBufferHoldsOnlyWhatFits) {
    TempDir dir;
    std::string path = BlockFile(dir, std::string(kBlock, sizeof kBlock));
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    std::vector<BYTE> block(size, 0xEE);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, 20, block.data()));
    // With 20 bytes allowed, indexes 0 to 19 may be written, so index 20 must keep its fill.
    EXPECT_EQ(block[20], 0xEE);  // nothing written past the length given
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\FileVersion"), "<none>");
}

TEST(ModuleFileName, NamesTheRunningExecutableOrTheOverride) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    // "platform_tests" has 14 characters, so its first occurrence must be the very end of the
    // path.
    EXPECT_EQ(std::string(path).find("platform_tests"), std::string(path).size() - 14);
    TestEnvironment().SetExecutablePath("/some/where/quarrend");
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, MAX_PATH), 20u);
    EXPECT_STREQ(path, "/some/where/quarrend");
    char small[8];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 0u);  // never a cut-down name
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(small, "");
    TestEnvironment().SetExecutablePath("");
}

}  // namespace
