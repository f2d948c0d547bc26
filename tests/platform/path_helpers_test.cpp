/*
 * Pins down the path helpers of shlwapi on slash-separated paths, and GetCurrentDirectoryA, mostly
 * through tables of inputs and expected results. Helpers that write a path work in a GuardedPath,
 * whose tail shows whether they ran past MAX_PATH. The current directory belongs to the whole
 * process, so the last test saves it and puts it back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include <shlwapi.h>
#include <windows.h>

#include "support/temp_dir.h"

namespace {

// A MAX_PATH buffer with a guard area behind it that no helper may touch.
struct GuardedPath {
    char bytes[MAX_PATH + 64];
    // Copies the text with its terminator and no bounds check, so text must stay shorter than the
    // whole array. The default leaves an empty string followed by filler.
    GuardedPath(const std::string& text = "") {
        memset(bytes, '#', sizeof bytes);
        memcpy(bytes, text.c_str(), text.size() + 1);
    }
    bool GuardIntact() const {
        for (size_t i = MAX_PATH; i < sizeof bytes; ++i)
            if (bytes[i] != '#') return false;
        return true;
    }
};

TEST(PathHelpers, TellRelativeFromAbsolute) {
    EXPECT_TRUE(PathIsRelativeA("a/b"));
    EXPECT_TRUE(PathIsRelativeA("./a"));
    EXPECT_TRUE(PathIsRelativeA(""));
    EXPECT_FALSE(PathIsRelativeA("/a"));
}

TEST(PathHelpers, CanonicalizeResolvesDotsAndSeparators) {
    // Dots are resolved on the text alone. In "a/../../b" the first ".." cancels "a" and the
    // second has nothing left to cancel, so it stays and gives "../b"; under a root the surplus is
    // dropped, as "/../a" shows. A path that cancels out entirely becomes "." rather than empty.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/./b/../c", "/a/c"}, {"/a//b", "/a/b"},   {"/../a", "/a"},     {"/", "/"},
        {"/a/b/..", "/a"},       {"/a/b/", "/a/b/"},  {"a/../../b", "../b"}, {"a/..", "."},
        {"/a/b/.", "/a/b"},      {"/a/..b/c", "/a/..b/c"},
    };
    for (const Case& c : cases) {
        GuardedPath out;
        EXPECT_TRUE(PathCanonicalizeA(out.bytes, c.in)) << c.in;
        EXPECT_STREQ(out.bytes, c.out) << c.in;
    }
}

TEST(PathHelpers, AppendJoinsWithOneSeparator) {
    // The joined path is canonicalised too, so "/a/b" with "../c" gives "/a/c". A leading slash on
    // the second part does not restart from the root.
    struct Case {
        const char* path;
        const char* more;
        const char* out;
    } cases[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/", "b", "/b"},          {"/a", "/b", "/a/b"},
        {"/a/b", "../c", "/a/c"}, {"/a", "", "/a"}, {"", "b", "b"},           {"/a", "b/./c", "/a/b/c"},
    };
    for (const Case& c : cases) {
        GuardedPath path(c.path);
        EXPECT_TRUE(PathAppendA(path.bytes, c.more)) << c.path << " + " << c.more;
        EXPECT_STREQ(path.bytes, c.out);
    }
}

TEST(PathHelpers, RemoveFileSpecCutsTheLastComponent) {
    struct Case {
        const char* in;
        const char* out;
        // False means there was nothing to cut. A trailing slash counts as an empty last
        // component, so "/a/b/" loses only the slash.
        BOOL removed;
    } cases[] = {
        {"/a/b", "/a", TRUE}, {"/a", "/", TRUE}, {"/", "/", FALSE}, {"a", "", TRUE},
        {"", "", FALSE},      {"a/b", "a", TRUE}, {"/a/b/", "/a/b", TRUE},
    };
    for (const Case& c : cases) {
        GuardedPath path(c.in);
        EXPECT_EQ(PathRemoveFileSpecA(path.bytes), c.removed) << c.in;
        EXPECT_STREQ(path.bytes, c.out) << c.in;
        // The table is plain ASCII, so widening char by char gives the same path for the wide
        // variant.
        std::u16string wide(c.in, c.in + strlen(c.in));
        wide.push_back(0);
        EXPECT_EQ(PathRemoveFileSpecW(&wide[0]), c.removed) << c.in;
        // Going through c_str() stops at the new terminator; the string object itself still has
        // its old size after the cut.
        EXPECT_EQ(std::u16string(wide.c_str()), std::u16string(c.out, c.out + strlen(c.out))) << c.in;
    }
}

TEST(PathHelpers, RemoveBackslashTakesOneSeparatorOffTheEnd) {
    struct Case {
        const char* in;
        const char* out;
        // After a cut this is the new terminator, offset 4 for "/a/b/"; otherwise it is the last
        // character, offset 1 for "/a". The root slash is never removed.
        size_t end;  // where the answer points
    } cases[] = {
        {"/a/b/", "/a/b", 4}, {"a//", "a/", 2}, {"/a", "/a", 1}, {"/", "/", 0}, {"a", "a", 0}, {"", "", 0},
    };
    for (const Case& c : cases) {
        GuardedPath path(c.in);
        EXPECT_EQ(PathRemoveBackslashA(path.bytes), path.bytes + c.end) << c.in;
        EXPECT_STREQ(path.bytes, c.out) << c.in;
    }
}

TEST(PathHelpers, FindFileNameAndCopyWide) {
    const WCHAR* path = u"/data/dir/file.txt";
    EXPECT_EQ(std::u16string(PathFindFileNameW(path)), u"file.txt");
    EXPECT_EQ(std::u16string(PathFindFileNameW(u"/data/dir/")), u"dir/");
    EXPECT_EQ(std::u16string(PathFindFileNameW(u"name")), u"name");
    EXPECT_EQ(std::u16string(PathFindFileNameW(u"/")), u"/");
    WCHAR copy[32];
    EXPECT_EQ(StrCpyW(copy, path), copy);
    EXPECT_EQ(std::u16string(copy), std::u16string(path));
}

// 259 characters and the terminator fill a MAX_PATH buffer exactly; one more does not fit.
TEST(PathHelpers, StopAtTheMaxPathLimitInsteadOfCutting) {
    std::string base = "/" + std::string(250, 'a');  // 251 characters
    GuardedPath fits(base);
    EXPECT_TRUE(PathAppendA(fits.bytes, "1234567"));  // 251 + 1 + 7 = 259
    EXPECT_EQ(strlen(fits.bytes), 259u);
    EXPECT_TRUE(fits.GuardIntact());

    GuardedPath tooLong(base);
    EXPECT_FALSE(PathAppendA(tooLong.bytes, "12345678"));  // 260: would need 261 bytes
    EXPECT_EQ(std::string(tooLong.bytes), base);           // unchanged
    EXPECT_TRUE(tooLong.GuardIntact());

    GuardedPath canonical;
    // The input has 251 + 13 = 264 characters, yet it passes because the limit applies to the
    // resolved result, 251 + 8 = 259.
    EXPECT_TRUE(PathCanonicalizeA(canonical.bytes, (base + "/x/../1234567").c_str()));
    EXPECT_EQ(strlen(canonical.bytes), 259u);
    EXPECT_FALSE(PathCanonicalizeA(canonical.bytes, (base + "/12345678").c_str()));
    // Unlike a failed append, a failed canonicalisation empties the output, which still held the
    // 259 characters of the previous call.
    EXPECT_STREQ(canonical.bytes, "");
    EXPECT_TRUE(canonical.GuardIntact());
}

TEST(CurrentDirectory, AnswersLengthOrTheSizeNeeded) {
    TempDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    char buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    EXPECT_EQ(length, dir.path().size());
    EXPECT_EQ(std::string(buffer), dir.path());
    char small[4] = "xyz";
    // On success the result excludes the terminator, but a buffer that is too small gets the size
    // needed including it, hence the + 1.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), dir.path().size() + 1);
    EXPECT_STREQ(small, "xyz");  // untouched
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), dir.path().size() + 1);
    ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
