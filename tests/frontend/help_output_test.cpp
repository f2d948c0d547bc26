// The built program answers a help request, or no arguments at all, with banner and usage.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

const std::string kHelpText =
    "Command-line CD Recording utility for Windows XP and Windows Server 2003 \n"
    "Version 1.00.130\n"
    "\n"
    "Usage:\tQuarrend [options] <filespec> [<filespec>]... \n"
    "options:\n"
    "\t-e[rase] - Erase disk before writing (quick)\n"
    "\t-f[ullerase] - Erase disk before writing (full)\n"
    "\t-r[ecorder]:<letter> - Use recorder <letter>\n"
    "\t-v[erbose] - Produce more output\n"
    "\t-eject - Eject disk after writing\n"
    "\t-i[mage]:<filespec> - Make disk bootable using image <filespec>. <filespec> should be an image of a "
    "bootable floppy\n"
    "Example:\n\tQuarrend -r:e -i:bootflpW98.img C:\\Data\\*.* \n\n";

TEST(HelpOutput, EveryHelpFormPrintsBannerAndUsage) {
    std::vector<std::vector<std::string>> commandLines = {
        {}, {"-h"}, {"-?"}, {"/h"}, {"/?"}, {"-help"}, {"-help", "-nologo", "-v", "/no/such/file"},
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
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), kHelpText);
}

}  // namespace
