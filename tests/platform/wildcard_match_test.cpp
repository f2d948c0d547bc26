#include <gtest/gtest.h>

#include "platform/posix/search/wildcard_match.h"

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

const MatchCase kCases[] = {
    {"*", "report.txt", true},
    {"*", "README", true},
    {"*", ".hidden", true},
    {"*.*", "README", true},  // no dot needed
    {"*.*", "report.txt", true},
    {"*.*", "a.b.c", true},
    {"*.*", ".", true},
    {"*.*", "..", true},
    {"*.txt", "report.txt", true},
    {"*.txt", "REPORT.TXT", true},  // ASCII letters either case
    {"*.txt", "report.txt.bak", false},
    {"*.txt", "a.b.txt", true},
    {"*.TXT", "notes.txt", true},
    {"*.", "README", true},  // names without an extension
    {"*.", "report.txt", false},
    {"?", "a", true},
    {"?", "ab", false},
    {"a?", "a", true},  // "?" matches nothing at the end
    {"a??.txt", "ab.txt", true},  // and nothing before the dot
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"r*t", "report", true},
    {"r*t", "reportx", false},
    {"*port*", "report.txt", true},
    {"data*", "DATA-1", true},
    {"\xC3\xA4*", "\xC3\x84" "x", false},  // only ASCII folds
    {"\xC3\xA4?", "\xC3\xA4" "x", true},   // "?" is one character, not one byte
    {"?", "\xC3\xA4", true},
    {"[ab]*", "[ab]x", true},  // brackets are plain characters
    {"[ab]*", "ax", false},
};

TEST(WildcardMatch, FollowsThePlatformRules) {
    for (const MatchCase& c : kCases)
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

// A pattern of any length is matched without deep calls: a long run of stars once overflowed the
// stack, one call per character.
TEST(WildcardMatch, TakesPatternsOfManyWildcards) {
    const std::string stars(130000, '*');
    EXPECT_TRUE(MatchesWildcard(stars, "report.txt"));
    EXPECT_TRUE(MatchesWildcard(stars + ".txt", "report.txt"));
    EXPECT_FALSE(MatchesWildcard(stars + ".bin", "report.txt"));
    std::string starsAndLetters;
    for (int i = 0; i < 65000; ++i) starsAndLetters += "*a";
    EXPECT_FALSE(MatchesWildcard(starsAndLetters, std::string(200, 'a')));
    EXPECT_TRUE(MatchesWildcard(starsAndLetters.substr(0, 200), std::string(150, 'a')));
    EXPECT_TRUE(MatchesWildcard(std::string(5000, '?'), "a?c"));
}

TEST(WildcardMatch, KnowsWhatIsAWildcard) {
    EXPECT_TRUE(HasWildcard("a*"));
    EXPECT_TRUE(HasWildcard("a?"));
    EXPECT_FALSE(HasWildcard("a.txt"));
    EXPECT_FALSE(HasWildcard("<a>"));
}

}  // namespace
