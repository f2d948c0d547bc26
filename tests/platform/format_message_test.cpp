/*
 * Checks FormatMessageA on system error codes, comparing exact text, returned length and last
 * error, and checks that zero-initialised global and local blocks really are zero. The tests for
 * known and unknown codes go through AllocatedText, where the call supplies the buffer. The
 * remaining message tests pass their own 64-byte buffer, so the size limit can be set exactly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

namespace {

// Ignoring inserts leaves sequences such as %1 in a message as they are, which matters because
// every call passes a null argument list.
constexpr DWORD kSystemFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
const DWORD kDefaultLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);

// Asks for the text as Pellow does: a buffer allocated by the call, freed with LocalFree.
std::string AllocatedText(DWORD code, DWORD* length) {
    // Stays null when the call fails, which is how failure is recognised below. With the allocate
    // flag the buffer parameter is really the address of this pointer, hence the cast.
    char* text = nullptr;
    *length = FormatMessageA(kSystemFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code, kDefaultLanguage,
                             reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string copy = text ? text : "<none>";
    if (text) {
        EXPECT_EQ(LocalFree(text), nullptr);
    }
    return copy;
}

}  // namespace

TEST(FormatMessage, GivesTheSystemTextsWithTheirLineEnds) {
    struct Case {
        DWORD code;
        const char* text;
    } cases[] = {
        {2, "The system cannot find the file specified.\r\n"},
        {3, "The system cannot find the path specified.\r\n"},
        {5, "Access is denied.\r\n"},
        {21, "The device is not ready.\r\n"},
        {23, "Data error (cyclic redundancy check).\r\n"},
        {112, "There is not enough space on the disk.\r\n"},
        {1117, "The request could not be performed because of an I/O device error.\r\n"},
        {0x80070005u, "Access is denied.\r\n"},  // the Win32 error inside an HRESULT
    };
    for (const Case& c : cases) {
        DWORD length = 0;
        EXPECT_EQ(AllocatedText(c.code, &length), c.text) << c.code;
        EXPECT_EQ(length, strlen(c.text)) << c.code;
    }
}

TEST(FormatMessage, UnknownCodesHaveNoText) {
    for (DWORD code : {9999u, 0x80004005u, 0xFFFFFFFFu}) {
        // A nonzero start proves that the 0 checked below came from the call.
        DWORD length = 7;
        SetLastError(0);
        EXPECT_EQ(AllocatedText(code, &length), "<none>") << code;
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    }
}

TEST(FormatMessage, FillsACallerBufferOnlyWhenTheTextFits) {
    const char* text = "Access is denied.\r\n";  // 19 characters and the terminator
    char buffer[64];
    memset(buffer, 'x', sizeof buffer);
    // The size counts the terminator, so 19 + 1 = 20 is the smallest that works, while the result
    // leaves the terminator out.
    EXPECT_EQ(FormatMessageA(kSystemFlags, nullptr, 5, 0, buffer, 20, nullptr), 19u);
    EXPECT_STREQ(buffer, text);
    SetLastError(0);
    EXPECT_EQ(FormatMessageA(kSystemFlags, nullptr, 5, 0, buffer, 19, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(FormatMessage, OnlySystemMessagesAreServed) {
    char buffer[64];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "text", 5, 0, buffer, 64, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LocalAndGlobalMemory, ZeroInitialisedBlocksAreZero) {
    auto* global = static_cast<unsigned char*>(GlobalAlloc(GMEM_ZEROINIT, 4096));
    ASSERT_NE(global, nullptr);
    // ASSERT stops at the first nonzero byte instead of reporting up to 4096 failures.
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(global[i], 0) << i;
    EXPECT_EQ(GlobalFree(global), nullptr);
    auto* local = static_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, 100));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local[99], 0);
    EXPECT_EQ(LocalFree(local), nullptr);
    void* empty = GlobalAlloc(GPTR, 0);
    EXPECT_NE(empty, nullptr);  // a zero-size block is still a block
    GlobalFree(empty);
}
