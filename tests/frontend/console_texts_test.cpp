/*
 * Checks the usage text and the version banner byte for byte by capturing what the console
 * functions print in-process. Each banner case names a file as the running executable, prints the
 * banner and captures it, so the version line comes from the version block in that file or falls
 * back to defaults. The main table also runs sscanf over the same strings, which ties the
 * program's own parsing to the scanf rules.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frontend/console_texts.h"
#include "frontend/expected_texts.h"
#include "platform/console.h"
#include "support/test_environment.h"
#include "platform/version_resource.h"
#include "support/temp_dir.h"

namespace {

std::string BannerFor(const std::string& moduleFile) {
    TestEnvironment().SetExecutablePath(moduleFile);
    ConsoleCaptureBegin();
    PrintBanner();
    std::string text = ConsoleCaptureEnd();
    // The executable path is state shared by the whole process, so it is replaced as soon as the
    // banner is captured and a later test does not read this module's version.
    TestEnvironment().SetExecutablePath("");
    return text;
}

// The junk in front means the block has to be searched for, not expected at offset 0. Each '\0' is
// appended as a char, because a literal with a NUL inside would be cut there on its way into the
// string.
std::string BlockWithFileVersion(const std::string& value) {
    return std::string("MZ junk ") + VERSION_RESOURCE_BEGIN + "\\StringFileInfo\\040904b0\\FileVersion" + '\0' +
           value + '\0' + VERSION_RESOURCE_END + '\0';
}

TEST(Usage, PrintsTheNineTextsByteForByte) {
    ConsoleCaptureBegin();
    EXPECT_EQ(PrintUsage(), 0);
    EXPECT_EQ(ConsoleCaptureEnd(), kUsageText);
}

// The banner numbers a "%d, %d, %d, %d" reading gives, the defaults where it stops.
std::string VersionLineByScanf(const std::string& fileVersion) {
    // sscanf leaves the numbers it does not reach untouched, so "2, 5" keeps the last two zeros
    // and gives 2.05.00.
    int numbers[4] = {1, 0, 0, 0};
    sscanf(fileVersion.c_str(), "%d, %d, %d, %d", &numbers[0], &numbers[1], &numbers[2], &numbers[3]);
    char line[64];
    // The third number is read but not shown: "1, 0, 9, 3" gives 1.00.03. %02d only sets a minimum
    // width, so 130 stays 130.
    snprintf(line, sizeof line, "Version %d.%02d.%02d\n", numbers[0], numbers[1], numbers[3]);
    return line;
}

TEST(Banner, ShowsTheFirstSecondAndFourthNumberOfFileVersion) {
    struct Case {
        std::string fileVersion;
        const char* line;
        bool withinIntRange = true;  // beyond it the C library's reading is undefined
    } cases[] = {
        {"1, 0, 0, 130", "Version 1.00.130\n"},
        {"2, 5, 0, 7", "Version 2.05.07\n"},
        {"2, 5", "Version 2.05.00\n"},
        {"1, 0, 9, 3", "Version 1.00.03\n"},
        {"4,7,1,\t2", "Version 4.07.02\n"},  // any white space after a comma, none included
        {"4,7 ,1,2", "Version 4.07.00\n"},   // but none before it
        {" 4 , 7, 1, 2", "Version 4.00.00\n"},
        {"3, x, 5, 6", "Version 3.00.00\n"},  // the parse stops at the first misfit
        {"3; 4, 5, 6", "Version 3.00.00\n"},
        {"abc", "Version 1.00.00\n"},
        {"", "Version 1.00.00\n"},
        {"-1, 0, 0, 5", "Version -1.00.05\n"},
        {"+6, 0, 0, -5", "Version 6.00.-5\n"},
        {"99999999999, 1, 1, 1", "Version 2147483647.01.01\n", false},
        {"7, 8, 9, 10 extra", "Version 7.08.10\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string file = dir.WriteFile("module", BlockWithFileVersion(c.fileVersion));
        EXPECT_EQ(BannerFor(file), kBannerFirstLine + c.line + "\n") << c.fileVersion;
        if (c.withinIntRange) {
            EXPECT_EQ(VersionLineByScanf(c.fileVersion), c.line) << c.fileVersion;
        }
    }
}

TEST(Banner, FallsBackToTheDefaultsWithoutAFileVersion) {
    TempDir dir;
    std::string expected = kBannerFirstLine + "Version 1.00.00\n\n";
    EXPECT_EQ(BannerFor(dir.WriteFile("plain", "no version block")), expected);
    EXPECT_EQ(BannerFor(dir.path() + "/missing"), expected);
    // A well-formed block, but under table 040704b0 instead of 040904b0, so its 2, 2, 2, 2 must
    // not show.
    std::string otherTable = std::string(VERSION_RESOURCE_BEGIN) + "\\StringFileInfo\\040704b0\\FileVersion" +
                             '\0' + "2, 2, 2, 2" + '\0' + VERSION_RESOURCE_END;
    EXPECT_EQ(BannerFor(dir.WriteFile("other", otherTable)), expected);
}

TEST(Banner, TheQuarrendBinaryCarriesItsVersion) {
    EXPECT_EQ(BannerFor(QUARREND_BINARY), kBannerFirstLine + "Version 1.00.130\n\n");
}

TEST(Banner, ReadsTheVersionOfAProgramWithAPathLongerThanMaxPath) {
    TempDir dir;
    // The two folder names alone make 401 characters, beyond the 260 of MAX_PATH, while each stays
    // below the usual 255-byte limit for one name.
    std::string folder = std::string(200, 'p') + "/" + std::string(200, 'q');
    std::string file = dir.WriteFile(folder + "/quarrend", BlockWithFileVersion("5, 6, 7, 8"));
    EXPECT_EQ(BannerFor(file), kBannerFirstLine + "Version 5.06.08\n\n");
}

}  // namespace
