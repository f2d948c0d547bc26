/*
 * Checks the text side of the platform layer: conversion between UTF-8 and UTF-16, bounded copies
 * and comparison of narrow strings, BSTR layout, console output and exit codes. The conversions
 * run directly in the test. Console output and exit run in a child process, since what matters
 * there is what has been written and reported once the process has ended.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <objbase.h>
#include <windows.h>

#include "platform/console.h"
#include "platform/posix/text/utf.h"
#include "platform/runtime_exit.h"
#include "support/child_process.h"

TEST(CodePages, RoundTripsUtf8ThroughUtf16) {
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one.
    const char* text = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x92\xBF";  // "Grüße 💿"
    WCHAR wide[32];
    int units = MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide, 32);
    ASSERT_EQ(units, 9);  // 6 BMP characters, a surrogate pair, and the terminator
    EXPECT_EQ(wide[1], u'r');
    EXPECT_EQ(wide[2], u'\u00FC');
    // Index 6 follows the six single-unit characters and holds the first half of the surrogate
    // pair.
    EXPECT_EQ(wide[6], 0xD83D);
    char back[32];
    // In bytes: 2 for "Gr", 2 each for ü and ß, 1 for "e", 1 for the space, 4 for the disc and 1
    // for the terminator, 13 in all.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, back, 32, nullptr, nullptr), 13);
    EXPECT_STREQ(back, text);
}

TEST(CodePages, AnswersTheSizeNeededAndRefusesShortBuffers) {
    // A size of 0 asks only for the length: three letters and the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    WCHAR small[2];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CodePages, InvalidUtf8BecomesReplacementCharacters) {
    WCHAR wide[8];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\xFF" "b", -1, wide, 8), 4);
    EXPECT_EQ(wide[1], 0xFFFD);
    EXPECT_EQ(wide[2], u'b');
}

// Byte sequences that are not UTF-8, whatever their shape: none may pass as a character.
TEST(CodePages, NoInvalidSequencePassesAsText) {
    const char* invalid[] = {
        "\xF5\x80\x80\x80", "\xF6\x82\xAC", "\xF7\xBF\xBF\xBF", "\xFF",  // leads past U+10FFFF
        "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xF0\x80\x80\x80",      // overlong
        "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82",          // surrogate, too large, cut
    };
    for (const char* text : invalid) {
        // Starts at the opposite of the expected result, so the call has to set it; the valid case
        // below starts at false for the same reason.
        bool valid = true;
        std::u16string wide = Utf8ToUtf16(text, strlen(text), &valid);
        EXPECT_FALSE(valid) << testing::PrintToString(text);
        EXPECT_NE(std::u16string::npos, wide.find(u'\uFFFD')) << testing::PrintToString(text);
    }
    bool valid = false;
    // The highest code point there is, just below the too-large sequence in the table.
    EXPECT_EQ(Utf8ToUtf16("\xF4\x8F\xBF\xBF", 4, &valid), u"\U0010FFFF");
    EXPECT_TRUE(valid);
}

TEST(NarrowStrings, CopyWithBoundNeverSplitsACharacter) {
    char out[4];
    // The bound of 4 includes the terminator, so "ab" and the whole ü would take 5 bytes.
    lstrcpynA(out, "ab\xC3\xBC", 4);  // the ü would need bytes 3 and 4
    EXPECT_STREQ(out, "ab");
    lstrcpynA(out, "abcdef", 4);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(lstrcmpiA("/dev/SR0", "/dev/sr0"), 0);
    EXPECT_NE(lstrcmpiA("\xC3\x84", "\xC3\xA4"), 0);  // only ASCII letters fold
}

TEST(Bstr, KeepsItsLengthInFront) {
    BSTR text = SysAllocString(u"Volume");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 6u);
    // The prefix counts bytes without the terminator: 6 units of 2 bytes make 12, while
    // SysStringLen answers units.
    EXPECT_EQ(reinterpret_cast<UINT*>(text)[-1], 12u);
    EXPECT_EQ(text[6], 0);
    SysFreeString(text);
    // The length is given, so the zero in the middle counts as an ordinary unit and does not end
    // the string.
    BSTR embedded = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(embedded), 3u);
    SysFreeString(embedded);
    SysFreeString(nullptr);
}

TEST(ConsoleOutput, KeepsTextAsItIsAndFlushesAtExit) {
    ChildResult result = RunInChild([] {
        ConsolePrintf("line\n");
        ConsolePrintf("crlf %d\r\n", 7);
        ConsolePrintf("no end");
        return 0;
    });
    EXPECT_EQ(result.output, "line\ncrlf 7\r\nno end");
}

TEST(ConsoleOutput, KeepsEachCallWholeAcrossThreads) {
    ChildResult result = RunInChild([] {
        std::thread other([] {
            for (int i = 0; i < 2000; ++i) ConsolePrintf("[%s]", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
        });
        for (int i = 0; i < 2000; ++i) ConsolePrintf("[%s]", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
        other.join();
        return 0;
    });
    std::string& out = result.output;
    // Two threads write 2000 records each, and a record is 40 letters and two brackets.
    ASSERT_EQ(out.size(), 4000u * 42u);
    for (size_t i = 0; i < out.size(); i += 42) {
        ASSERT_EQ(out[i], '[');
        // Searches from the first letter for the first different character; it must be the closing
        // position, so no output of the other thread broke in.
        ASSERT_EQ(out.find_first_not_of(out[i + 1], i + 1), i + 41);
    }
}

TEST(RuntimeExit, PassesTheWholeStatusAndNeverReadsAsSuccess) {
    EXPECT_EQ(ShellExitStatus(0), 0);
    EXPECT_EQ(ShellExitStatus(1), 1);
    // A shell sees only the low byte, here 0x0D. The next value ends in 00 and would read as
    // success, so it becomes 1.
    EXPECT_EQ(ShellExitStatus(static_cast<int>(0x8004020Du)), 0x0D);
    EXPECT_EQ(ShellExitStatus(static_cast<int>(0x80040200u)), 1);
    ChildResult result = RunInChild([]() -> int {
        ConsolePrintf("message without end");
        RuntimeExit(static_cast<int>(0x80040200u));
    });
    EXPECT_EQ(result.output, "message without end");
    // The parent still gets the full 32-bit status, although the shell's view is reduced to 1.
    EXPECT_EQ(result.wholeStatus, static_cast<int>(0x80040200u));
    EXPECT_EQ(result.shellStatus, 1);
}
