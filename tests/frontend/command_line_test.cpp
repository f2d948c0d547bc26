/*
 * Feeds argument lists to Parse and checks what they leave in the shared Options record. The
 * table-driven test states each case as changes from the defaults; Expected applies them to a
 * fresh record, and Describe turns both records into text for one comparison. Tests of their own
 * cover an empty command line, paths relative to the current folder, an existing root entry and
 * the echo after the verbose option. As Options is shared, each test reads it after its own Parse
 * call and before the next. The ScopedCurrentFolder members switch the process's working directory
 * and switch it back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "parse_helpers.h"

// The old folder is stored by the initialiser, before chdir runs, so the destructor has it even
// when the change fails. ADD_FAILURE records a failure without returning, which also makes it
// usable in a constructor, where gtest's fatal assertions are not.
ScopedCurrentFolder::ScopedCurrentFolder(const std::string& folder) : previous_(CurrentFolder()) {
    if (chdir(folder.c_str()) != 0) ADD_FAILURE() << "cannot enter " << folder;
}

// The working directory belongs to the whole process, so nested scopes must end in reverse order,
// each returning to the folder it found.
ScopedCurrentFolder::~ScopedCurrentFolder() {
    if (chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous_;
}

namespace {

// Every field of the record on one line, so that a failing case shows the whole difference.
std::string Describe(const ProgramOptions& o) {
    std::ostringstream text;
    // Brackets make empty text and stray blanks visible. The letter is cast to a number because it
    // is a UTF-16 unit: 'e' shows as 101.
    text << "noLogo=" << o.noLogo << " quickErase=" << o.quickErase << " verbose=" << o.verbose
         << " eject=" << o.eject << " help=" << o.helpRequested << " bootGiven=" << o.bootImageGiven
         << " info=" << o.infoOnly << " fullErase=" << o.fullErase << " verify=" << o.verify << " boot=[" << o.bootImagePath
         << "] letter=" << static_cast<unsigned>(o.recorderLetter) << " speed=" << o.writeSpeed
         << " label=[" << o.volumeLabel << "] files=[";
    // The closing ";" after each entry keeps no files, "[]", apart from one empty file name,
    // "[;]".
    for (const std::string& f : o.fileSpecs) text << f << ";";
    return text.str() + "]";
}

struct OptionCase {
    std::vector<std::string> arguments;
    // May be empty, written nullptr in the table: the arguments are then accepted but the record
    // must equal the defaults.
    std::function<void(ProgramOptions&)> expect;  // changes from the defaults
};

ProgramOptions Expected(const OptionCase& c) {
    ProgramOptions o;
    // The date label is part of the defaults, so a case that sets no label still expects it. This
    // must come before the case's own changes, or it would overwrite them.
    lstrcpynA(o.volumeLabel, kDateLabel, sizeof o.volumeLabel);
    if (c.expect) c.expect(o);
    return o;
}

// Must stay above the table, which reads it while being built; objects in one source file are
// initialised in order of definition.
const std::string kLongLabel(300, 'L');

// Each case is compared with the full record, so a value left over from the case before would
// show. Numbers out of range stop at the nearest 32-bit limit: 2147483648 gives 2147483647. Labels
// hold at most 254 bytes plus the terminator, so 253 letters and a two-byte character, 255 bytes,
// keep just the 253. In "-r:x", "-r:" the empty second form brings back the default letter. No
// case may put a path after a verbose option, since the test expects no echo.
const OptionCase kOptionCases[] = {
    // Help forms, tested on the first argument only.
    {{"-h"}, [](ProgramOptions& o) { o.helpRequested = true; }},
    {{"-?"}, [](ProgramOptions& o) { o.helpRequested = true; }},
    {{"/h"}, [](ProgramOptions& o) { o.helpRequested = true; }},
    {{"/?"}, [](ProgramOptions& o) { o.helpRequested = true; }},
    {{"-help", "-v", "-nologo", "/x/file"}, [](ProgramOptions& o) { o.helpRequested = true; }},
    {{"--help"}, [](ProgramOptions& o) { o.helpRequested = true; }},
    {{"--version", "-e", "/x/file"}, [](ProgramOptions& o) { o.helpRequested = true; }},
    {{"-H"}, nullptr},
    // The long forms count whole and first only; other double-dash words are unknown options.
    {{"--helpme"}, nullptr},
    {{"--Help", "--versions"}, nullptr},
    {{"-v", "--help"}, [](ProgramOptions& o) { o.verbose = true; }},
    {{"-v", "-h"}, [](ProgramOptions& o) { o.verbose = true; }},
    {{"/H"}, [](ProgramOptions& o) { o.fileSpecs = {"/H"}; }},
    // Where "/" begins absolute paths, a slash form holding a further "/" is a path.
    {{"/home/me/data", "-v"}, [](ProgramOptions& o) { o.fileSpecs = {"/home/me/data"}, o.verbose = true; }},
    {{"/help/"}, [](ProgramOptions& o) { o.fileSpecs = {"/help"}; }},
    // Flags; case matters.
    {{"-v"}, [](ProgramOptions& o) { o.verbose = true; }},
    {{"-verbose"}, [](ProgramOptions& o) { o.verbose = true; }},
    {{"-e"}, [](ProgramOptions& o) { o.quickErase = true; }},
    {{"-erase"}, [](ProgramOptions& o) { o.quickErase = true; }},
    {{"-f"}, [](ProgramOptions& o) { o.fullErase = true; }},
    {{"-fullerase"}, [](ProgramOptions& o) { o.fullErase = true; }},
    {{"-nologo"}, [](ProgramOptions& o) { o.noLogo = true; }},
    {{"-eject"}, [](ProgramOptions& o) { o.eject = true; }},
    {{"-info"}, [](ProgramOptions& o) { o.infoOnly = true; }},
    {{"-verify"}, [](ProgramOptions& o) { o.verify = true; }},
    // Only the whole form: neither "-verbose" nor another spelling reads as it.
    {{"-Verify", "-verifyx", "-verif"}, [](ProgramOptions&) {}},
    {{"-V", "-Erase", "-INFO", "-vv", "-", "-ejectx", "/v"}, [](ProgramOptions& o) { o.fileSpecs = {"/v"}; }},
    // Recorder letter.
    {{"-r:e"}, [](ProgramOptions& o) { o.recorderLetter = u'e'; }},
    {{"-r:E"}, [](ProgramOptions& o) { o.recorderLetter = u'E'; }},
    {{"-r:efg"}, [](ProgramOptions& o) { o.recorderLetter = u'e'; }},
    {{"-r:x", "-r:"}, nullptr},
    {{"-r:\xC3\xA9"}, [](ProgramOptions& o) { o.recorderLetter = u'\u00E9'; }},
    {{"-recorder:e", "-image:boot.img"}, nullptr},
    // Speed.
    {{"-s:16"}, [](ProgramOptions& o) { o.writeSpeed = 16; }},
    {{"-speed:16"}, [](ProgramOptions& o) { o.writeSpeed = 16; }},
    {{"-s:abc"}, [](ProgramOptions& o) { o.writeSpeed = 0; }},
    {{"-s:8x"}, [](ProgramOptions& o) { o.writeSpeed = 8; }},
    {{"-s:-1"}, nullptr},
    {{"-s:"}, [](ProgramOptions& o) { o.writeSpeed = 0; }},
    {{"-s: \t+12"}, [](ProgramOptions& o) { o.writeSpeed = 12; }},
    {{"-s:--3"}, [](ProgramOptions& o) { o.writeSpeed = 0; }},
    {{"-s:2147483647"}, [](ProgramOptions& o) { o.writeSpeed = 2147483647; }},
    {{"-s:2147483648"}, [](ProgramOptions& o) { o.writeSpeed = 2147483647; }},
    {{"-s:99999999999999999999999"}, [](ProgramOptions& o) { o.writeSpeed = 2147483647; }},
    {{"-s:-2147483648"}, [](ProgramOptions& o) { o.writeSpeed = INT32_MIN; }},
    {{"-s:-99999999999"}, [](ProgramOptions& o) { o.writeSpeed = INT32_MIN; }},
    {{"-s:4", "-speed:8"}, [](ProgramOptions& o) { o.writeSpeed = 8; }},
    // Label.
    {{"-l:DATA"}, [](ProgramOptions& o) { lstrcpynA(o.volumeLabel, "DATA", 255); }},
    {{"-label:DATA"}, [](ProgramOptions& o) { lstrcpynA(o.volumeLabel, "DATA", 255); }},
    {{"-l:"}, [](ProgramOptions& o) { o.volumeLabel[0] = '\0'; }},
    {{"-l:A", "-label:B"}, [](ProgramOptions& o) { lstrcpynA(o.volumeLabel, "B", 255); }},
    {{"-l:" + kLongLabel}, [](ProgramOptions& o) { lstrcpynA(o.volumeLabel, std::string(254, 'L').c_str(), 255); }},
    // A two-byte character that would end at byte 255 is left out whole.
    {{"-l:" + std::string(253, 'L') + "\xC3\xA4"},
     [](ProgramOptions& o) { lstrcpynA(o.volumeLabel, std::string(253, 'L').c_str(), 255); }},
    // Boot image.
    {{"-i:boot.img"}, [](ProgramOptions& o) { o.bootImagePath = "boot.img", o.bootImageGiven = true; }},
    {{"-i:"}, [](ProgramOptions& o) { o.bootImageGiven = true; }},
    // Flags stay set; everything together.
    {{"-e", "-f", "-info", "-eject", "-nologo", "-verbose", "-r:d", "-s:4", "-l:X", "-i:a"},
     [](ProgramOptions& o) {
         // The verify flag stays out because this row does not pass "-verify".
         o.quickErase = o.fullErase = o.infoOnly = o.eject = o.noLogo = o.verbose = o.bootImageGiven = true;
         o.recorderLetter = u'd';
         o.writeSpeed = 4;
         lstrcpynA(o.volumeLabel, "X", 255);
         // The path and bootImageGiven are separate results: "-i:" alone sets the flag and leaves
         // the path empty.
         o.bootImagePath = "a";
     }},
    // Plain paths: absolute ones canonicalised, kept in order, duplicates kept.
    {{"/data/./a/../b.txt", "/x", "/x"}, [](ProgramOptions& o) { o.fileSpecs = {"/data/b.txt", "/x", "/x"}; }},
    {{"/"}, [](ProgramOptions& o) { o.fileSpecs = {"/"}; }},
    // A separator after a folder's name names the folder; the root keeps its one.
    {{"/data/sub/", "/data/sub//", "//", "/data/./"},
     [](ProgramOptions& o) { o.fileSpecs = {"/data/sub", "/data/sub", "/", "/data"}; }},
    {{""}, [](ProgramOptions& o) { o.fileSpecs = {""}; }},
    // "--" ends the options: everything after it is a file specification, a second "--" too.
    {{"-e", "--", "/-v", "-v"},
     [](ProgramOptions& o) { o.quickErase = true, o.fileSpecs = {"/-v", CurrentFolder() + "/-v"}; }},
    {{"--", "/-h"}, [](ProgramOptions& o) { o.fileSpecs = {"/-h"}; }},
    {{"--"}, nullptr},
    {{"--", "/--"}, [](ProgramOptions& o) { o.fileSpecs = {"/--"}; }},
    {{"---", "--x"}, nullptr},
};

TEST(ParseCommandLine, FillsOptionsFromEachCommandLine) {
    for (const OptionCase& c : kOptionCases) {
        std::string line;
        for (const std::string& a : c.arguments) line += "[" + a + "] ";
        ParseOutcome outcome = Parse(c.arguments);
        // Unknown options do not make Parse return false. EXPECT rather than ASSERT lets the
        // remaining cases run after a failure, and the bracketed arguments tell which one failed.
        EXPECT_TRUE(outcome.result) << line;
        EXPECT_EQ(outcome.echo, "") << line;
        EXPECT_EQ(Describe(Options), Describe(Expected(c))) << line;
    }
}

TEST(ParseCommandLine, NoArgumentsLeavesOptionsUntouched) {
    ParseOutcome outcome = Parse({});
    // Only here is false expected.
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(Describe(Options), Describe(Expected({{}, nullptr})));
}

TEST(ParseCommandLine, RelativePathsGoBelowTheCurrentFolder) {
    std::string here = CurrentFolder();
    Parse({"missing.txt", "sub/../other", "./x", ".", "sub/", "sub//"});
    // "." gives the folder itself with no separator added, and both spellings of "sub" reduce to
    // the same text yet stay two entries.
    std::vector<std::string> expected = {here + "/missing.txt", here + "/other", here + "/x", here,
                                         here + "/sub", here + "/sub"};
    EXPECT_EQ(Options.fileSpecs, expected);
}

// "/h..." that names an entry of the root is that entry, not a help request.
TEST(ParseCommandLine, AnExistingSlashHelpFormIsAFileSpecification) {
    // The expected result depends on the machine's root folder, so the test is skipped where the
    // entry does not exist.
    if (GetFileAttributesA("/home") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no /home here";
    Parse({"/home"});
    EXPECT_FALSE(Options.helpRequested);
    EXPECT_EQ(Options.fileSpecs, std::vector<std::string>{"/home"});
}

TEST(ParseCommandLine, EchoesOnlyThePathsAfterTheVerboseOption) {
    ParseOutcome outcome = Parse({"/a", "-v", "/b", "/c/../d"});
    // Arguments take effect in order: "/a" comes before "-v" and is stored but not echoed.
    // "/c/../d" is echoed in its reduced form, "/d", and each path ends with CR LF.
    EXPECT_EQ(outcome.echo, "/b\r\n/d\r\n");
    // The outer parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(Options.fileSpecs, (std::vector<std::string>{"/a", "/b", "/d"}));
}

}  // namespace
