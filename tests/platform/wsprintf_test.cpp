/*
 * Pins down wsprintfA: the conversions it formats, the character count it returns without the
 * terminator, and its limit of 1024 bytes with the terminator included.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

namespace {


TEST(Wsprintf, FormatsTheConversionsTheProgramsUse) {
    char out[1024];
    EXPECT_EQ(wsprintfA(out, "%d%% done", 42), 8);
    EXPECT_STREQ(out, "42% done");
    wsprintfA(out, "%04d%02d%02d", 2024, 3, 7);
    EXPECT_STREQ(out, "20240307");
    wsprintfA(out, "%08x|%x|%X", 0x8004020Du, 255u, 255u);
    EXPECT_STREQ(out, "8004020d|ff|FF");
    wsprintfA(out, "%d|%u|%d", -5, 4294967295u, INT32_MIN);
    EXPECT_STREQ(out, "-5|4294967295|-2147483648");
    wsprintfA(out, "[%c][%s][%5s][%-5s][%.2s]", 'q', "abc", "ab", "ab", "xyz");
    EXPECT_STREQ(out, "[q][abc][   ab][ab   ][xy]");
    // The width counts the sign, so -42 padded to 5 gets two zeros after the minus.
    wsprintfA(out, "%05d|%ld|%lu", -42, 7, 8u);
    EXPECT_STREQ(out, "-0042|7|8");
    wsprintfA(out, "%s", static_cast<const char*>(nullptr));
    EXPECT_STREQ(out, "(null)");
}

TEST(Wsprintf, StopsAt1024BytesWithTheTerminator) {
    char out[1100];
    // The fill makes an overrun visible: index 1023 must hold the terminator and index 1024 must
    // still be '#'.
    memset(out, '#', sizeof out);
    std::string longText(2000, 'x');
    EXPECT_EQ(wsprintfA(out, "%s", longText.c_str()), 1023);
    EXPECT_EQ(out[1023], '\0');
    EXPECT_EQ(out[1024], '#');
}

// Widths beyond the output, written or passed, pad only up to the cut instead of building gigabytes.
TEST(Wsprintf, HugeWidthsPadOnlyToTheLimit) {
    char out[1100];
    EXPECT_EQ(wsprintfA(out, "%4000000000d", 7), 1023);
    EXPECT_EQ(std::string(out), std::string(1023, ' '));
    // Left-aligned, the 7 comes first and the padding uses up the rest, so the final bar is cut
    // off.
    EXPECT_EQ(wsprintfA(out, "%-*d|", 2000000000, 7), 1023);
    EXPECT_EQ(out[0], '7');
    EXPECT_EQ(wsprintfA(out, "%.99999999999s|%05d", "abc", 42), 9);
    EXPECT_STREQ(out, "abc|00042");
}

TEST(Wsprintf, NeverCutsInsideACharacter) {
    char out[1100];
    // The two bytes would take indexes 1022 and 1023, but 1023 belongs to the terminator, so the
    // whole character is dropped and 1022 bytes remain.
    std::string text = std::string(1022, 'x') + "\xC3\xA4";  // the "ä" would end at byte 1024
    EXPECT_EQ(wsprintfA(out, "%s", text.c_str()), 1022);
    EXPECT_EQ(strlen(out), 1022u);
}

}  // namespace
