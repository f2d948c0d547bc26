#include "platform/imapi/wide_text.h"

#include <windows.h>

// One conversion each, into a buffer of the largest size the result can have: a UTF-16 unit becomes
// at most three bytes of UTF-8, and a byte of UTF-8 at most one unit of UTF-16.
std::string NarrowFromWide(const OLECHAR* text) {
    if (!text) return std::string();
    int length = 0;
    while (text[length]) ++length;
    if (length == 0) return std::string();
    std::string narrow(static_cast<size_t>(length) * 3, '\0');
    int count = WideCharToMultiByte(CP_UTF8, 0, text, length, &narrow[0], static_cast<int>(narrow.size()), nullptr,
                                    nullptr);
    narrow.resize(static_cast<size_t>(count));
    return narrow;
}

std::u16string WideFromNarrow(const std::string& text) {
    if (text.empty()) return std::u16string();
    std::u16string wide(text.size(), u'\0');
    int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    &wide[0], static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(count));
    return wide;
}

BSTR AllocBstr(const std::string& text) {
    std::u16string wide = WideFromNarrow(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}
