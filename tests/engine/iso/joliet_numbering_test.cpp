// The names the children of one folder get in Joliet, from their own names alone.
#include <gtest/gtest.h>

#include <map>

#include "platform/imapi/iso/joliet_numbering.h"
#include "platform/imapi/iso/joliet_rules.h"
#include "platform/imapi/wide_text.h"

namespace {

const std::u16string kSmile = u"\U0001F600";

std::string Narrow(const std::u16string& text) { return NarrowFromWide(text.c_str()); }

// Whether every surrogate of `text` is half of a pair.
bool PairsWhole(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsSurrogate(text[i])) continue;
        if (!IsLeadSurrogate(text[i]) || i + 1 == text.size() || !IsSurrogate(text[i + 1]) ||
            IsLeadSurrogate(text[i + 1]))
            return false;
        ++i;
    }
    return true;
}

// Each entry's own name with the name it gets, for entries whose name changes.
std::map<std::u16string, std::u16string> Renamed(const std::vector<JolietEntry>& entries) {
    std::vector<JolietNaming> named = NameJolietFolder(entries);
    std::map<std::u16string, std::u16string> renamed;
    for (size_t i = 0; i < entries.size(); ++i)
        if (named[i].name != entries[i].name) renamed[entries[i].name] = named[i].name;
    return renamed;
}

TEST(JolietNumbering, NumberedNameStaysWithinJolietsLengthKeepingExtensionAndPairsWhole) {
    const std::u16string a99(99, u'a');
    const std::u16string a103(103, u'a');
    struct Case {
        std::u16string joliet;
        bool folder;
        unsigned number;
        std::u16string expected;
    } cases[] = {
        {u"a.txt", false, 1, u"a1.txt"},
        {u"a.txt", false, 10, u"a10.txt"},
        {u"a.txt", true, 1, u"a.txt1"},                      // a folder has no extension
        {u"archive.tar.gz", false, 2, u"archive.tar2.gz"},  // the last dot only
        {u".profile", false, 1, u".profile1"},             // a first dot starts no extension
        {u"README", false, 1, u"README1"},
        {a99 + u".txt", false, 1, std::u16string(98, u'a') + u"1.txt"},
        {a99 + u".txt", false, 10, std::u16string(97, u'a') + u"10.txt"},
        {a103, true, 1, std::u16string(102, u'a') + u"1"},
        {a103, false, 123, std::u16string(100, u'a') + u"123"},
        // An emoji just before the extension, and one at the end: the pair goes whole.
        {std::u16string(97, u'p') + kSmile + u".txt", false, 1, std::u16string(97, u'p') + u"1.txt"},
        {std::u16string(101, u'p') + kSmile, false, 1, std::u16string(101, u'p') + u"1"},
        {std::u16string(100, u'p') + kSmile + u"q", false, 1, std::u16string(100, u'p') + kSmile + u"1"},
        // An extension too long to leave the base a unit is cut as a name without one.
        {u"a." + std::u16string(101, u'x'), false, 1, u"a." + std::u16string(100, u'x') + u"1"},
    };
    for (const Case& c : cases) {
        const std::u16string got = NumberedJolietName(c.joliet, c.folder, c.number);
        EXPECT_EQ(Narrow(c.expected), Narrow(got)) << Narrow(c.joliet) << " #" << c.number;
        EXPECT_LE(got.size(), kJolietNameUnits) << Narrow(c.joliet);
        EXPECT_TRUE(PairsWhole(got)) << Narrow(got);
    }
}

TEST(JolietNumbering, LaterTwinsTakeTheFirstNumberNoNameOfTheFolderHas) {
    // The first in name order keeps its name; numbers skip every name of the folder, in any case.
    std::vector<JolietEntry> entries = {{u"a.txt"}, {u"A.txt"}};
    for (int i = 1; i <= 9; ++i) entries.push_back({u"A" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".TXT"});
    EXPECT_EQ((std::map<std::u16string, std::u16string>{{u"a.txt", u"a10.txt"}}), Renamed(entries));

    // Three ways alike, and a folder that meets a file.
    EXPECT_EQ((std::map<std::u16string, std::u16string>{{u"Docs", u"Docs1"}, {u"docs", u"docs2"}}),
              Renamed({{u"docs", true}, {u"Docs", false}, {u"DOCS", true}}));
}

TEST(JolietNumbering, NamesThatMeetOnlyThroughReplacedCharactersAreNumberedToo) {
    std::vector<JolietEntry> entries = {{u"a?b.txt"}, {u"a*b.txt"}, {u"a_b.txt"}, {u"a_b1.txt"}, {u"c:d"}};
    const std::vector<JolietNaming> named = NameJolietFolder(entries);
    // The name Joliet holds unchanged keeps it; the others take numbers past a_b1.txt.
    EXPECT_EQ(u"a_b2.txt", named[0].name);
    EXPECT_EQ(u"a_b.txt", named[2].name);
    EXPECT_EQ(u"a_b3.txt", named[1].name);
    EXPECT_EQ(u"a_b1.txt", named[3].name);
    EXPECT_EQ(u"c_d", named[4].name);
    EXPECT_EQ(2, named[0].metWith);
    EXPECT_FALSE(named[0].caseOnly);
    EXPECT_EQ(-1, named[2].metWith);
    EXPECT_EQ(-1, named[4].metWith);
}

TEST(JolietNumbering, TwinsAtTheLengthLimitStayWithinItAndWhole) {
    const std::u16string upper = std::u16string(99, u'A') + u".txt";
    const std::u16string lower = std::u16string(99, u'a') + u".txt";
    const std::u16string emojiUpper = std::u16string(101, u'P') + kSmile;
    const std::u16string emojiLower = std::u16string(101, u'p') + kSmile;
    const std::vector<JolietNaming> named =
        NameJolietFolder({{upper}, {lower}, {emojiUpper}, {emojiLower}});
    EXPECT_EQ(upper, named[0].name);
    EXPECT_EQ(std::u16string(98, u'a') + u"1.txt", named[1].name);
    EXPECT_TRUE(named[1].caseOnly);
    EXPECT_EQ(0, named[1].metWith);
    EXPECT_EQ(emojiUpper, named[2].name);
    EXPECT_EQ(std::u16string(101, u'p') + u"1", named[3].name);
    for (const JolietNaming& naming : named) EXPECT_LE(naming.name.size(), kJolietNameUnits);
}

TEST(JolietNumbering, CaseIsFoldedOneUnitAtATime) {
    // Windows upper-cases each UTF-16 unit by its simple mapping: "ß" is not "SS", a Deseret pair
    // is not folded, and accented letters of the basic plane are.
    EXPECT_TRUE(Renamed({{u"\u00df.txt"}, {u"SS.txt"}}).empty());
    EXPECT_TRUE(Renamed({{u"\U00010400"}, {u"\U00010428"}}).empty());
    EXPECT_EQ((std::map<std::u16string, std::u16string>{{u"\u00e9t\u00e9", u"\u00e9t\u00e91"}}),
              Renamed({{u"\u00c9T\u00c9"}, {u"\u00e9t\u00e9"}}));
}

}  // namespace
