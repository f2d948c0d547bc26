// The built program answers a help request, or no arguments at all, with banner and usage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/expected_texts.h"
#include "support/child_process.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace {

// The banner of the built program (its own version resource), then the usage.
const std::string kHelpText = kBannerFirstLine + "Version 1.00.130\n\n" + kUsageText;

TEST(HelpOutput, EveryHelpFormPrintsBannerAndUsage) {
    std::vector<std::vector<std::string>> commandLines = {
        {}, {"-h"}, {"-?"}, {"/h"}, {"/?"}, {"-help"}, {"-help", "-nologo", "-v", "/no/such/file"},
        {"--help"}, {"--version"}, {"--version", "-nologo"},
    };
    for (const auto& arguments : commandLines) {
        std::string line;
        for (const std::string& a : arguments) line += a + " ";
        ChildResult result = RunProgram(QUARREND_BINARY, arguments);
        EXPECT_EQ(result.output, kHelpText) << line;
        EXPECT_EQ(result.errors, "") << line;
        EXPECT_EQ(result.shellStatus, 0) << line;
    }
}

TEST(HelpOutput, RedirectedToAFileTheTextArrivesWhole) {
    TempDir dir;
    std::string file = dir.path() + "/help.txt";
    ChildResult result = RunProgram("/bin/sh", {"-c", std::string("\"$0\" -h > \"$1\""), QUARREND_BINARY, file});
    EXPECT_EQ(result.shellStatus, 0);
    EXPECT_EQ(ReadWholeFile(file), kHelpText);
}

}  // namespace
