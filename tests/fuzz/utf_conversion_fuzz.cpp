// UTF-8 and UTF-16 conversion: both directions on any bytes, exact round trips for valid text, and
// the code page calls with every output buffer size the input chooses.
#include <cstdlib>
#include <cstring>
#include <memory>

#include <windows.h>

#include "fuzz/fuzz_input.h"
#include "platform/posix/text/utf.h"

namespace {

void CheckRoundTrips(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    bool valid = false;
    std::u16string wide = Utf8ToUtf16(text, size, &valid);
    std::string back = Utf16ToUtf8(wide.data(), wide.size());
    if (valid && back != std::string(text, size)) abort();
    // The bytes as UTF-16 units; after one pass through UTF-8 every unit sequence is valid.
    std::u16string units(size / 2, u'\0');
    memcpy(&units[0], data, units.size() * 2);
    std::string narrow = Utf16ToUtf8(units.data(), units.size());
    bool narrowValid = false;
    std::u16string again = Utf8ToUtf16(narrow.data(), narrow.size(), &narrowValid);
    if (!narrowValid || Utf16ToUtf8(again.data(), again.size()) != narrow) abort();
}

// The code page calls with an output of exactly the size asked for, so that a write past it shows.
void CheckCodePageCalls(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const int room = data[0] % 64;
    // The text counted, or ended by its first zero byte (-1).
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const int length = data[1] & 1 ? -1 : static_cast<int>(text.size());
    if (text.empty()) return;
    std::unique_ptr<WCHAR[]> wide(new WCHAR[room ? room : 1]);
    int wrote = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), length, room ? wide.get() : nullptr, room);
    if (wrote < 0 || (room && wrote > room)) abort();
    std::unique_ptr<char[]> narrow(new char[room ? room : 1]);
    std::u16string units(text.size() / 2, u'\0');
    memcpy(&units[0], text.data(), units.size() * 2);
    if (units.empty()) return;
    wrote = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(units.data()), static_cast<int>(units.size()),
                                room ? narrow.get() : nullptr, room, nullptr, nullptr);
    if (wrote < 0 || (room && wrote > room)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckRoundTrips(data, size);
    CheckCodePageCalls(data, size);
    return 0;
}
