#include "platform/imapi/wide_text.h"

#include "platform/posix/text/utf.h"

std::string NarrowFromWide(const OLECHAR* text) {
    if (!text) return std::string();
    size_t length = 0;
    while (text[length]) ++length;
    return Utf16ToUtf8(text, length);
}

std::u16string WideFromNarrow(const std::string& text) { return Utf8ToUtf16(text.data(), text.size()); }

BSTR AllocBstr(const std::string& text) {
    std::u16string wide = WideFromNarrow(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}
