/*
 * Passes arguments through Parse inside scratch folders and compares the whole of
 * Options.fileSpecs with the expected absolute paths, order included. Relative arguments are
 * resolved against the process's current folder, so each test enters its folder with
 * ScopedCurrentFolder before it parses. Options is shared by the whole process, and each Parse is
 * expected to leave only its own results there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_helpers.h"
#include "support/temp_dir.h"

namespace {

class WildcardExpansion : public ::testing::Test {
protected:
    void SetUp() override {
        // The names are created out of order and in mixed case, so that sorting and matching
        // without regard to case both show; folder.txt is a folder that a file pattern must also
        // take.
        dir.WriteFile("b.txt", "b");
        dir.WriteFile("A.TXT", "a");
        dir.WriteFile("c.doc", "c");
        dir.WriteFile(".hidden", "h");
        dir.WriteFile("sub/inner.txt", "i");
        dir.MakeDir("folder.txt");
        // The folder is entered just to ask for its name, which can differ from dir.path(), for
        // instance when the temporary path goes through a symbolic link.
        ScopedCurrentFolder enter(dir.path());
        base = CurrentFolder();
    }

    std::vector<std::string> Paths(const std::vector<std::string>& names) const {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(base + "/" + name);
        return paths;
    }

    TempDir dir;
    std::string base;  // the folder as the platform names it
};

TEST_F(WildcardExpansion, StarTakesFilesFoldersAndHiddenEntriesButNeverDotEntries) {
    ScopedCurrentFolder enter(base);
    std::vector<std::string> all = Paths({".hidden", "A.TXT", "b.txt", "c.doc", "folder.txt", "sub"});
    Parse({"*"});
    EXPECT_EQ(Options.fileSpecs, all);
    // As on Windows, "*.*" also takes names without a dot, such as "sub".
    Parse({"*.*"});
    EXPECT_EQ(Options.fileSpecs, all);
}

TEST_F(WildcardExpansion, RelativeAndAbsolutePatternsGiveAbsolutePaths) {
    ScopedCurrentFolder enter(base);
    struct Case {
        std::string pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.txt", {"A.TXT", "b.txt", "folder.txt"}},
        {base + "/*.TXT", {"A.TXT", "b.txt", "folder.txt"}},
        {"sub/*", {"sub/inner.txt"}},
        {"./?.txt", {"A.TXT", "b.txt"}},
        {base + "/sub/../*.doc", {"c.doc"}},
        {"sub/../c.do?", {"c.doc"}},
        {".*", {".hidden"}},  // "." and ".." match but are never taken
        // A pattern that matches nothing is kept as the path it spells, as a shell keeps it.
        {"nomatch*", {"nomatch*"}},
        {"missing/*", {"missing/*"}},
        {"s*/inner.txt", {"s*/inner.txt"}},  // wildcards only in the last component
        {"sub/../nomatch?", {"nomatch?"}},
        {"sub/.*", {"sub/.*"}},  // "." and ".." alone are no match
    };
    for (const Case& c : cases) {
        ParseOutcome outcome = Parse({"-v", c.pattern});
        EXPECT_EQ(Options.fileSpecs, Paths(c.names)) << c.pattern;
        std::string echo;
        for (const std::string& path : Paths(c.names)) echo += path + "\r\n";
        EXPECT_EQ(outcome.echo, echo) << c.pattern;
    }
}

TEST_F(WildcardExpansion, PatternsAndPlainPathsKeepTheirOrder) {
    ScopedCurrentFolder enter(base);
    // Sorting applies only within one pattern's matches, and a path named twice stays in the list
    // twice.
    Parse({"c.doc", "*.txt", "c.doc"});
    EXPECT_EQ(Options.fileSpecs, Paths({"c.doc", "A.TXT", "b.txt", "folder.txt", "c.doc"}));
}

// Beyond MAX_PATH the path is put together whole instead of being cut into another one.
TEST(LongPaths, AreKeptWholeBeyondMaxPath) {
    TempDir dir;
    std::string deep = dir.MakeDir(std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(30, 'c'));
    ASSERT_GT(deep.size(), 260u);
    std::string long_file = deep + "/file.txt";
    dir.WriteFile(long_file.substr(dir.path().size() + 1), "x");
    ScopedCurrentFolder enter(deep);
    std::string here = CurrentFolder();

    Parse({"file.txt", "../x", long_file, "f*.txt"});
    // A plain path is joined to the current folder as it stands, so "../x" keeps its dots, unlike
    // the folder part of a pattern.
    std::vector<std::string> expected = {here + "/file.txt", here + "/../x", long_file, here + "/file.txt"};
    EXPECT_EQ(Options.fileSpecs, expected);
}

TEST(LongPaths, AppendingPastTheLimitJoinsWhole) {
    TempDir dir;
    // The folder alone stays under 260 characters; the slash and the 20-character name take the
    // joined path past that limit.
    std::string folder = dir.MakeDir(std::string(250 - dir.path().size(), 'd'));  // 250 characters
    std::string name(20, 'n');
    dir.WriteFile(folder.substr(dir.path().size() + 1) + "/" + name, "x");
    ScopedCurrentFolder enter(folder);
    std::string here = CurrentFolder();
    Parse({name, "n*"});
    EXPECT_EQ(Options.fileSpecs, (std::vector<std::string>{here + "/" + name, here + "/" + name}));
}

}  // namespace
