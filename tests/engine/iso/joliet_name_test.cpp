// Joliet's rules: which staged names a disc can hold whole, and the label as its descriptor holds it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/imapi/iso/joliet_rules.h"

namespace {

// Checks the rules for Joliet names and labels as plain functions, without writing an image. Names
// are tested for acceptance, for the replacement of characters and for cutting; labels are fitted,
// encoded into a hand-built descriptor block and decoded from it again. Lengths count UTF-16
// units, so an emoji takes two and must be kept or dropped as a pair.
TEST(JolietName, AcceptsWhatADiscCanHoldAndSaysWhatIsWrongWithTheRest) {
    struct Case {
        std::u16string name;
        const char* why;  // empty when the name is accepted
    } cases[] = {
        {u"plain.txt", ""},
        {u".hidden", ""},
        {u"...", ""},
        {u".a", ""},
        {u"a*b?c:d;e\\f", ""},  // written with '_' for those characters, but accepted
        {std::u16string(103, u'n'), ""},
        {std::u16string(101, u'n') + u"\U0001F600", ""},  // 103 units, the last two a pair
        {u"", "not a usable name on a disc"},
        {u".", "not a usable name on a disc"},
        {u"..", "not a usable name on a disc"},
        {u"a/b", "name holds a character that a disc name cannot hold"},
        {u"tab\there", "name holds a character that a disc name cannot hold"},
        {std::u16string(104, u'n'), "name of 104 characters is longer than the 103 a disc name can hold"},
        {std::u16string(102, u'n') + u"\U0001F600", "name of 104 characters"},
    };
    for (const Case& c : cases) {
        std::string why;
        const bool accepted = IsAcceptableJolietName(c.name, &why);
        if (*c.why == '\0') {
            EXPECT_TRUE(accepted) << c.name.size() << " units: " << why;
            EXPECT_EQ("", why);
        } else {
            EXPECT_FALSE(accepted) << c.name.size() << " units";
            // Position 0 makes this a prefix match, so an expected text may stop early, as the
            // last case does: 102 units and a pair make 104.
            EXPECT_EQ(0u, why.find(c.why)) << why;
        }
    }
}

TEST(JolietName, FormReplacesWhatJolietCannotHold) {
    // The hex escape ends before the g, which is no hex digit, so one control character stands
    // there. Each of the six bad characters gives one underscore, which keeps the length.
    EXPECT_EQ(u"a_b_c_d_e_f_g.txt", JolietForm(u"a*b?c:d;e\\f\x01g.txt"));
    EXPECT_EQ(u"\u00e9t\u00e9 \U0001F600", JolietForm(u"\u00e9t\u00e9 \U0001F600"));
}

TEST(JolietName, CutNeverSplitsASurrogatePair) {
    const std::u16string smile = u"\U0001F600";
    // The text is four units long; a cut at three would keep half the pair, so only two remain.
    EXPECT_EQ(u"ab", CutWhole(u"ab" + smile, 3));
    EXPECT_EQ(u"ab" + smile, CutWhole(u"ab" + smile, 4));
    EXPECT_EQ(u"abc", CutWhole(u"abcdef", 3));
    EXPECT_EQ(u"", CutWhole(smile, 1));
}

TEST(JolietLabel, KeepsSixteenUnitsWholeWithoutTrailingSpaces) {
    const std::u16string smile = u"\U0001F600";
    struct Case {
        std::u16string given;
        std::u16string kept;
    } cases[] = {
        {u"DATA", u"DATA"},
        {u"", u""},
        {u"   ", u""},
        {u"DATA  ", u"DATA"},
        {u"  DATA", u"  DATA"},
        {u"my disc", u"my disc"},
        {u"ABCDEFGHIJKLMNOPQR", u"ABCDEFGHIJKLMNOP"},
        {u"ABCDEFGHIJKLMNO PQ", u"ABCDEFGHIJKLMNO"},  // cut, then the space before the cut goes too
        {u"ABCDEFGHIJKLMNO" + smile, u"ABCDEFGHIJKLMNO"},
        {smile + smile + smile + smile + smile + smile + smile + smile + smile,
         smile + smile + smile + smile + smile + smile + smile + smile},
    };
    // Fifteen letters and an emoji make 17 units: a cut at 16 would split the pair, so 15 stay.
    // Nine emoji are 18 units, and eight fill the 16 exactly.
    for (const Case& c : cases) EXPECT_EQ(c.kept, FitJolietLabel(c.given)) << c.given.size() << " units";
}

// A supplementary descriptor holding `label`, with the escape sequence given.
std::vector<uint8_t> Descriptor(uint8_t type, const char* escapes, std::u16string_view label) {
    std::vector<uint8_t> block(2048, 0);
    block[0] = type;
    memcpy(block.data() + 1, "CD001", 5);
    block[6] = 1;
    // A fixed count of three lets the caller pass zero bytes as an escape sequence, which a string
    // copy would stop at.
    memcpy(block.data() + 88, escapes, 3);
    const std::string field = EncodeJolietLabel(label);
    memcpy(block.data() + kVolumeIdentifierOffset, field.data(), field.size());
    return block;
}

TEST(JolietLabel, EncodesBigEndianPaddedAndDecodesWhatItEncoded) {
    const std::u16string label = u"Caf\u00e9 \U0001F600";
    const std::string field = EncodeJolietLabel(label);
    // An assertion that ends the test, since `substr(30, 2)` below throws on a field shorter than
    // 30 bytes.
    ASSERT_EQ(kJolietLabelBytes, field.size());
    // Seven units give 14 bytes, the emoji as D83D DE00. The explicit length is needed because the
    // literal holds zero bytes.
    EXPECT_EQ(std::string("\0C\0a\0f\0\xE9\0 \xD8\x3D\xDE\x00", 14), field.substr(0, 14));
    EXPECT_EQ(std::string("\0 ", 2), field.substr(30, 2));
    EXPECT_EQ(label, DecodeJolietLabel(Descriptor(2, "%/E", label).data()));
    EXPECT_EQ(u"", DecodeJolietLabel(Descriptor(2, "%/E", u"").data()));
}

TEST(JolietLabel, FindsOnlyASupplementaryDescriptorOfUcs2) {
    // The three accepted escape sequences are those of UCS-2 levels 1, 2 and 3.
    EXPECT_TRUE(IsJolietDescriptor(Descriptor(2, "%/@", u"x").data()));
    EXPECT_TRUE(IsJolietDescriptor(Descriptor(2, "%/C", u"x").data()));
    EXPECT_TRUE(IsJolietDescriptor(Descriptor(2, "%/E", u"x").data()));
    EXPECT_FALSE(IsJolietDescriptor(Descriptor(1, "%/E", u"x").data()));  // the primary one
    EXPECT_FALSE(IsJolietDescriptor(Descriptor(2, "%/F", u"x").data()));
    EXPECT_FALSE(IsJolietDescriptor(Descriptor(2, "\0\0\0", u"x").data()));  // enhanced, not Joliet
    // Starts from a block that is accepted above, so the one changed byte alone causes the
    // refusal.
    std::vector<uint8_t> other = Descriptor(2, "%/E", u"x");
    other[1] = 'B';  // "BD001" is no ECMA-119 descriptor
    EXPECT_FALSE(IsJolietDescriptor(other.data()));
}

}  // namespace
