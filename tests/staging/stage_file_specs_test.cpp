/*
 * Runs StageFileSpecs on real temporary folders and checks what it prints, what it returns,
 * whether RunState.addFailed is set and what a WalkingJoliet was handed. Stage resets the shared
 * program state, fills Options.fileSpecs and captures the console; the tests then read RunState
 * and `joliet.calls`. Where a test gives up root, or expects staging to end the process, it works
 * inside RunInChild instead and sets Options there, so the outcome comes back only as an exit
 * status and captured output.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "mastering/failure_reporting.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "records/options.h"
#include "records/run_state.h"
#include "staging/stage_file_specs.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "walking_joliet.h"
#include "support/test_environment.h"

namespace {

using Found = std::vector<std::string>;

struct StagingRun {
    bool anyStaged;
    std::string output;
};

StagingRun Stage(WalkingJoliet* joliet, const std::vector<std::string>& paths) {
    ResetProgramState();
    Options.fileSpecs = paths;
    // Left-over text from an earlier step. Without it the `progressTextEmpty` check below would
    // hold even if staging never cleared the text before handing over.
    strcpy(progressText, "Adding: 99% done");
    ConsoleCaptureBegin();
    bool anyStaged = StageFileSpecs(joliet, ExitOnFailure);
    return {anyStaged, ConsoleCaptureEnd()};
}

}  // namespace

TEST(StageFileSpecs, StagesOnlyTheNamedFile) {
    TempDir dir;
    std::string file = dir.WriteFile("a.txt", "alpha");
    dir.WriteFile("b.txt", "beta");
    WalkingJoliet joliet;
    StagingRun run = Stage(&joliet, {file});
    EXPECT_TRUE(run.anyStaged);
    EXPECT_FALSE(RunState.addFailed);
    EXPECT_EQ(run.output, "Adding " + file + "\n");
    ASSERT_EQ(joliet.calls.size(), 1u);
    EXPECT_EQ(joliet.calls[0].overwrite, 1);
    EXPECT_TRUE(joliet.calls[0].progressTextEmpty);
    EXPECT_EQ(joliet.calls[0].referencesLeft, 1u);  // only the loop's own
    EXPECT_EQ(joliet.calls[0].found, Found{"a.txt=alpha"});
}

TEST(StageFileSpecs, StagesAFolderWithEverythingBeneathIt) {
    TempDir dir;
    dir.WriteFile("parent/folder/x.txt", "x");
    dir.WriteFile("parent/folder/sub/y.txt", "y");
    dir.MakeDir("parent/folder/empty");
    dir.WriteFile("parent/beside.txt", "not chosen");
    WalkingJoliet joliet;
    StagingRun run = Stage(&joliet, {dir.path() + "/parent/folder"});
    ASSERT_EQ(joliet.calls.size(), 1u);
    // The named folder is itself the first entry, folders end in "/" and files read
    // "name=content". Names start at the chosen folder, so "parent/" is absent, and so is its
    // sibling beside.txt.
    EXPECT_EQ(joliet.calls[0].found, (Found{"folder/", "folder/empty/", "folder/sub/", "folder/sub/y.txt=y", "folder/x.txt=x"}));
}

TEST(StageFileSpecs, ReportsMissingPathsAndGoesOn) {
    TempDir dir;
    std::string missing = dir.path() + "/missing.txt";
    std::string present = dir.WriteFile("present.txt", "here");
    WalkingJoliet joliet;
    StagingRun run = Stage(&joliet, {missing, present});
    EXPECT_TRUE(run.anyStaged);
    EXPECT_TRUE(RunState.addFailed);
    EXPECT_EQ(run.output, "Adding " + missing + "\nUnable to add file " + missing + "\nAdding " + present + "\n");
    ASSERT_EQ(joliet.calls.size(), 1u);
    EXPECT_EQ(joliet.calls[0].found, Found{"present.txt=here"});

    // 5001 characters, past the 4096 of PATH_MAX on Linux, so the lookup fails for length rather
    // than absence. Both must be reported alike.
    std::string tooLong = "/" + std::string(5000, 'n');
    run = Stage(&joliet, {missing, tooLong});
    EXPECT_FALSE(run.anyStaged);
    EXPECT_TRUE(RunState.addFailed);
    EXPECT_EQ(run.output, "Adding " + missing + "\nUnable to add file " + missing + "\nAdding " + tooLong +
                              "\nUnable to add file " + tooLong + "\n");
    // The same joliet serves both runs, so the one call is still that of present.txt: the second
    // run added none.
    EXPECT_EQ(joliet.calls.size(), 1u);
}

TEST(StageFileSpecs, ReportsAPathThatIsNotValidTextAndSaysWhy) {
    TempDir dir;
    // 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte sequence that "/" cannot complete. The
    // diagnostic spells the bad byte as an escape, while the "Adding" line carries the raw byte.
    const struct {
        std::string path;
        std::string diagnostic;
    } cases[] = {
        {dir.WriteFile("odd\xFF.txt", ""), dir.path() + "/odd\\xFF.txt: name is not valid UTF-8; skipped\n"},
        {dir.WriteFile("odd\xC3/fine.txt", ""),
         dir.path() + "/odd\\xC3/fine.txt: a folder name in the path is not valid UTF-8; skipped\n"},
    };
    for (const auto& c : cases) {
        WalkingJoliet joliet;
        DiagnosticsCaptureBegin();
        StagingRun run = Stage(&joliet, {c.path});
        std::string diagnostics = DiagnosticsCaptureEnd();
        EXPECT_EQ(diagnostics.substr(diagnostics.find(": ") + 2), c.diagnostic);  // after the program's name
        EXPECT_FALSE(run.anyStaged);
        EXPECT_TRUE(RunState.addFailed);
        EXPECT_EQ(run.output, "Adding " + c.path + "\nUnable to add file " + c.path + "\n");
        EXPECT_TRUE(joliet.calls.empty());
    }
}

TEST(StageFileSpecs, HandsOverEqualNamesInListOrderSoTheLaterReplaces) {
    TempDir dir;
    std::string first = dir.WriteFile("one/same.txt", "first");
    std::string second = dir.WriteFile("two/same.txt", "second");
    WalkingJoliet joliet;
    Stage(&joliet, {first, second});
    ASSERT_EQ(joliet.calls.size(), 2u);
    EXPECT_EQ(joliet.calls[0].found, Found{"same.txt=first"});
    EXPECT_EQ(joliet.calls[1].found, Found{"same.txt=second"});
    EXPECT_EQ(joliet.calls[1].overwrite, 1);
    // Both files arrive under the bare name same.txt, so the disc keeps one entry, holding the
    // content of the last path in the list.
    EXPECT_EQ(joliet.disc, (std::map<std::string, std::string>{{"same.txt", "same.txt=second;"}}));
}

// Needs a file system that tells case apart; otherwise the second WriteFile would overwrite the
// first.
TEST(StageFileSpecs, StagesTheEntryThePathNamesNotItsCaseSibling) {
    TempDir dir;
    std::string lower = dir.WriteFile("abc.txt", "lower");
    std::string upper = dir.WriteFile("ABC.TXT", "upper");
    WalkingJoliet joliet;
    Stage(&joliet, {upper, lower});
    ASSERT_EQ(joliet.calls.size(), 2u);
    EXPECT_EQ(joliet.calls[0].found, Found{"ABC.TXT=upper"});
    EXPECT_EQ(joliet.calls[1].found, Found{"abc.txt=lower"});
}

TEST(StageFileSpecs, StagesAFileAtTheRootOfTheFileSystem) {
    TempDir dir;
    // "/" is the folder of a top-level path: the bind must cope with the root as parent.
    WalkingJoliet joliet;
    // The top folder may hold anything, so only its own entry is compared, not what lies beneath.
    joliet.shallow = true;
    // Leaves exactly one leading slash, then cuts at the next one: "/tmp/x" becomes "/tmp", which
    // is expected as "tmp/".
    std::string top = "/" + dir.path().substr(dir.path().find_first_not_of('/'), std::string::npos);
    top = top.substr(0, top.find('/', 1));
    Stage(&joliet, {top});
    ASSERT_EQ(joliet.calls.size(), 1u);
    EXPECT_EQ(joliet.calls[0].found, Found{top.substr(1) + "/"});
}

// A folder that may be searched but not listed: the path exists, its folder cannot be bound.
TEST(StageFileSpecs, ReportsAPathWhoseFolderCannotBeOpened) {
    TempDir dir;
    // The child may run as another user, who must be able to pass through this folder to reach the
    // file.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    std::string file = dir.WriteFile("unlisted/file.txt", "x");
    // Search without read for other users: the file can still be looked up by its path, but the
    // folder cannot be listed.
    ASSERT_EQ(chmod((dir.path() + "/unlisted").c_str(), 0311), 0);
    ChildResult result = RunInChild([&] {
        // Root ignores permission bits, so it is given up first. The group goes before the user,
        // because setgid would fail once root is gone. 99 lies outside the sums 0 to 7 returned
        // below.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 99;
        WalkingJoliet joliet;
        Options.fileSpecs = {file};
        bool anyStaged = StageFileSpecs(&joliet, ExitOnFailure);
        // One bit for each fact: 1 staged, 2 add failed, 4 nothing handed over. The expected 6
        // means a reported failure and no call.
        return (anyStaged ? 1 : 0) + (RunState.addFailed ? 2 : 0) + (joliet.calls.empty() ? 4 : 0);
    });
    EXPECT_EQ(result.wholeStatus, 2 + 4);
    EXPECT_EQ(result.output, "Adding " + file + "\nUnable to add file " + file + "\n");
}

TEST(StageFileSpecs, AFailedAddDataEndsTheRunWithItsResult) {
    TempDir dir;
    std::string first = dir.WriteFile("first.txt", "");
    std::string second = dir.WriteFile("second.txt", "");
    ChildResult result = RunInChild([&] {
        WalkingJoliet joliet;
        joliet.result = IMAPI_E_USERABORT;
        Options.fileSpecs = {first, second};
        StageFileSpecs(&joliet, ExitOnFailure);
        // Reached only if StageFileSpecs returns, so a status of 0 would show that the failure did
        // not end the run.
        return 0;
    });
    // An HRESULT has 32 bits, more than the eight a plain wait status keeps, hence the whole
    // status.
    EXPECT_EQ(result.wholeStatus, IMAPI_E_USERABORT);
    EXPECT_EQ(result.output.find("Adding " + first + "\n"), 0u);
    // The second path is not even announced, so the run ended during the first.
    EXPECT_EQ(result.output.find(second), std::string::npos);
}

// A wildcard's matches, one path each in one folder, whatever each entry is: what the folder's
// listing could not put on a disc is looked at as any path is, and reported as such a path is. Runs
// as an ordinary user, so that a file may be unreadable.
TEST(StageFileSpecs, StagesEveryKindOfMatchOfOneFolderAsItsOwnPathWould) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    dir.WriteFile("abc.txt", "lower");
    dir.WriteFile("ABC.TXT", "upper");
    dir.WriteFile("folder/inner.txt", "inner");
    ASSERT_EQ(chmod((dir.path() + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.WriteFile("unreadable.txt", "secret").c_str(), 0), 0);
    // The target is relative to the link's own folder. Staging follows it, so link.txt appears
    // with the content of abc.txt.
    ASSERT_EQ(symlink("abc.txt", (dir.path() + "/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir.path() + "/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0644), 0);
    std::vector<std::string> paths;
    for (const char* name : {"ABC.TXT", "abc.txt", "dangling", "fifo", "folder", "link.txt", "unreadable.txt"})
        paths.push_back(dir.path() + "/" + name);
    // Differs only in case from two real entries, so a lookup that ignored case would stage one of
    // them instead of failing.
    paths.push_back(dir.path() + "/Abc.txt");  // no entry spelled so
    ChildResult result = RunInChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 99;
        WalkingJoliet joliet;
        Options.fileSpecs = paths;
        bool anyStaged = StageFileSpecs(&joliet, ExitOnFailure);
        std::string found;
        for (const WalkingJoliet::Call& call : joliet.calls) {
            found += "[";
            for (const std::string& item : call.found) found += item + ";";
            found += "]";
        }
        // The child's `calls` cannot be seen by the parent, so they are printed after the staging
        // output, one bracket pair for each call.
        ConsolePrintf("%s", found.c_str());
        return (anyStaged ? 1 : 0) + (RunState.addFailed ? 2 : 0);
    });
    EXPECT_EQ(result.wholeStatus, 1 + 2);
    std::string expected;
    for (const std::string& path : paths) {
        expected += "Adding " + path + "\n";
        // These two fail the existence test, so eight paths give six bracket pairs, in list order.
        if (path.find("/dangling") != std::string::npos || path.find("/Abc.txt") != std::string::npos)
            expected += "Unable to add file " + path + "\n";
    }
    // The FIFO and the unreadable file are staged, and their records skipped when walked.
    expected += "[ABC.TXT=upper;][abc.txt=lower;][][folder/;folder/inner.txt=inner;][link.txt=lower;][]";
    EXPECT_EQ(result.output, expected);
}
