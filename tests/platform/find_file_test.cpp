/*
 * Checks FindFirstFileA, FindNextFileA and FindClose against real files and folders in a temporary
 * directory. Search runs a pattern to its end and hands back copies of the entries together with
 * the last error, and Names strips them to what a list comparison needs. The fixture rebuilds the
 * same small folder for each of its tests, while the plain tests lay out their own or use none.
 * Checks that depend on permissions go through RunAsOrdinaryUser, since root is not held back by
 * mode bits.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/console.h"
#include "platform/diagnostics.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

struct Found {
    std::string name;
    DWORD attributes;
    ULONGLONG size;
};

// Every entry a pattern finds, in the order found; the last error when the search cannot open.
std::vector<Found> Search(const std::string& pattern, DWORD* error = nullptr) {
    std::vector<Found> found;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return found;
    }
    // FindFirstFileA has already filled data with the first entry, so it is stored before
    // FindNextFileA overwrites it.
    do {
        found.push_back({data.cFileName, data.dwFileAttributes,
                         (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
    } while (FindNextFileA(search, &data));
    // Read before FindClose, which could replace it; ERROR_NO_MORE_FILES here means that the
    // search ran to its end.
    if (error) *error = GetLastError();
    EXPECT_TRUE(FindClose(search));
    return found;
}

std::vector<std::string> Names(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const Found& f : found) names.push_back(f.name);
    return names;
}

class FindFileTest : public ::testing::Test {
protected:
    // Seven entries that differ in case, extension, leading character and kind; with the two dot
    // entries a bare star finds nine.
    void SetUp() override {
        dir.WriteFile("b.txt", "12345");
        dir.WriteFile("A.TXT", "");
        dir.WriteFile("c.doc", "x");
        dir.WriteFile("README", "r");
        dir.WriteFile(".hidden", "h");
        dir.MakeDir("sub.txt");
        dir.WriteFile("_first", "");
    }
    TempDir dir;
};

TEST_F(FindFileTest, StarListsEverythingInNameOrderWithDotEntriesFirst) {
    DWORD error = 0;
    // Upper-cased code units: "_" (0x5F) sorts after the letters.
    std::vector<std::string> expected = {".", "..", ".hidden", "A.TXT", "b.txt", "c.doc", "README", "sub.txt",
                                         "_first"};
    EXPECT_EQ(Names(Search(dir.path() + "/*", &error)), expected);
    EXPECT_EQ(error, ERROR_NO_MORE_FILES);
    // A name without a dot, such as README, matches this pattern too, so both give the same list.
    EXPECT_EQ(Names(Search(dir.path() + "/*.*")), expected);
}

TEST_F(FindFileTest, MatchesTheLastComponentWithoutCase) {
    std::vector<std::string> expected = {"A.TXT", "b.txt", "sub.txt"};
    EXPECT_EQ(Names(Search(dir.path() + "/*.txt")), expected);
    // The question mark stands for one character, so sub.txt, found by the star above, drops out.
    EXPECT_EQ(Names(Search(dir.path() + "/?.TxT")), (std::vector<std::string>{"A.TXT", "b.txt"}));
}

TEST_F(FindFileTest, DescribesAttributesAndSizes) {
    chmod((dir.path() + "/c.doc").c_str(), 0444);
    for (const Found& f : Search(dir.path() + "/*")) {
        if (f.name == "b.txt") {
            EXPECT_EQ(f.attributes, FILE_ATTRIBUTE_NORMAL);
            EXPECT_EQ(f.size, 5u);
        } else if (f.name == "sub.txt") {
            EXPECT_EQ(f.attributes, FILE_ATTRIBUTE_DIRECTORY);
            EXPECT_EQ(f.size, 0u);
        } else if (f.name == ".hidden") {
            EXPECT_EQ(f.attributes, FILE_ATTRIBUTE_HIDDEN);
        } else if (f.name == "..") {
            EXPECT_EQ(f.attributes, FILE_ATTRIBUTE_DIRECTORY);
        } else if (f.name == "c.doc" && geteuid() != 0) {
            EXPECT_EQ(f.attributes, FILE_ATTRIBUTE_READONLY);
        }
    }
}

TEST_F(FindFileTest, GivesTimesCountedFrom1601) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir.path() + "/b.txt").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    struct stat info;
    ASSERT_EQ(stat((dir.path() + "/b.txt").c_str(), &info), 0);
    ULONGLONG written = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                        data.ftLastWriteTime.dwLowDateTime;
    // Ticks of 100 ns since 1601 become whole seconds since 1970: 116444736010000000 / 10000000 is
    // 11644473601, less 11644473600 leaves 1. The division drops the fraction, which tv_sec does
    // not hold either.
    EXPECT_EQ(written / 10000000ULL - 11644473600ULL, static_cast<ULONGLONG>(info.st_mtim.tv_sec));
}

TEST_F(FindFileTest, APlainNameFindsThatOneEntry) {
    DWORD error = 0;
    std::vector<Found> found = Search(dir.path() + "/b.txt", &error);
    ASSERT_EQ(Names(found), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(error, ERROR_NO_MORE_FILES);
}

TEST_F(FindFileTest, ReportsMissingEntriesAndFolders) {
    struct Case {
        std::string pattern;
        DWORD error;
    } cases[] = {
        {dir.path() + "/*.xyz", ERROR_FILE_NOT_FOUND},
        {dir.path() + "/missing.txt", ERROR_FILE_NOT_FOUND},
        {dir.path() + "/nofolder/*", ERROR_PATH_NOT_FOUND},
        {dir.path() + "/nofolder/a.txt", ERROR_PATH_NOT_FOUND},
        {dir.path() + "/b.txt/*", ERROR_PATH_NOT_FOUND},
        {dir.path() + "/", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        EXPECT_TRUE(Search(c.pattern, &error).empty()) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
}

TEST_F(FindFileTest, ARelativePatternSearchesTheCurrentFolder) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::vector<std::string> names = Names(Search("*.doc"));
    // The folder part goes down into sub.txt and back up, so b* is matched against the starting
    // folder.
    std::vector<std::string> nested = Names(Search("sub.txt/../b*"));
    // The working directory belongs to the whole process; it is restored before the comparisons so
    // that other tests do not start from this folder.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(names, std::vector<std::string>{"c.doc"});
    EXPECT_EQ(nested, std::vector<std::string>{"b.txt"});
}

TEST(FindFile, TheRootFolderHasNoDotEntries) {
    for (const Found& f : Search("/*")) {
        EXPECT_NE(f.name, ".");
        EXPECT_NE(f.name, "..");
    }
}

TEST(FindFile, RefusesUnknownHandles) {
    WIN32_FIND_DATAA data;
    // The address of a local variable is a handle no search returned; both calls must refuse it
    // and set the error.
    int notASearch = 0;
    EXPECT_FALSE(FindNextFileA(&notASearch, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(&notASearch));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Runs as an ordinary user (root examines and writes everything), in a child process: as nobody
// when the tests run as root, else as the user running them.
ChildResult RunAsOrdinaryUser(const std::function<int()>& body) {
    return RunInChild([&body]() {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. 99 marks a failed switch.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 99;
        return body();
    });
}

TEST(FindFile, ReportsEntriesItCannotExamineAndMarksReadOnlyOnes) {
    TempDir dir;
    dir.WriteFile("locked/inside", "");
    dir.WriteFile("open/fixed.txt", "");
    chmod(dir.path().c_str(), 0755);
    chmod((dir.path() + "/open").c_str(), 0755);
    chmod((dir.path() + "/open/fixed.txt").c_str(), 0444);
    // Anyone but root may list it but not examine its entries: the child runs as its owner, or as
    // nobody when the tests run as root.
    std::string locked = dir.path() + "/locked";
    chmod(locked.c_str(), 0644);
    ChildResult result = RunAsOrdinaryUser([&dir]() {
        DiagnosticsCaptureBegin();
        std::vector<Found> locked = Search(dir.path() + "/locked/i*");
        std::vector<Found> fixed = Search(dir.path() + "/open/*.txt");
        std::string diagnostics = DiagnosticsCaptureEnd();
        // One string carries three results: the number found in locked, the captured messages, and
        // the attributes of fixed.txt, where 1 is FILE_ATTRIBUTE_READONLY and 0 also stands for a
        // wrong count.
        ConsolePrintf("%zu|%s|%u", locked.size(), diagnostics.c_str(),
                      fixed.size() == 1 ? fixed[0].attributes : 0u);
        return 0;
    });
    chmod(locked.c_str(), 0755);  // so that the folder can be removed
    EXPECT_EQ(result.output, "0|platform_tests: " + dir.path() + "/locked/inside: Permission denied\n|1");
}

// The attributes belong to the entry, as GetFileAttributesA tells them, whoever searches: the
// same for the owner, for root and for anyone else, a file they may not write included.
TEST(FindFile, TellsTheAttributesGetFileAttributesTells) {
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    dir.WriteFile("plain.txt", "");
    chmod(dir.WriteFile("fixed.txt", "").c_str(), 0444);
    dir.WriteFile(".hidden", "");
    dir.MakeDir("folder");
    chmod(dir.MakeDir("closed").c_str(), 0555);
    const std::string pattern = dir.path() + "/*";
    // Counts the entries whose two answers differ. Seven are expected, five made here plus the two
    // dot entries; another number gives 100, so an incomplete listing cannot pass as agreement.
    // The result doubles as the child's exit code, where 0 is success.
    auto sameAsAttributes = [&dir, &pattern]() {
        int differing = 0;
        std::vector<Found> found = Search(pattern);
        for (const Found& f : found) {
            if (f.attributes != GetFileAttributesA((dir.path() + "/" + f.name).c_str())) ++differing;
        }
        return found.size() == 7 ? differing : 100;
    };
    EXPECT_EQ(sameAsAttributes(), 0);
    EXPECT_EQ(RunAsOrdinaryUser(sameAsAttributes).wholeStatus, 0);
}

}  // namespace
