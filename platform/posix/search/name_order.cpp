/*
 * Names are ordered by their upper-cased UTF-16 units, then by length, then by bytes. Upper case
 * matters: "a" sorts before "_", which lower case would reverse.
 */
#include "search/name_order.h"

#include "text/utf.h"

char16_t UpcaseUnit(char16_t c) {
    if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
    if (c == 0xB5) return 0x039C;                                      // micro sign
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x0178;
    if (c >= 0x0100 && c <= 0x017F) {                                  // Latin Extended-A pairs
        // In these ranges the capital is the odd code: 0x013A becomes 0x0139, while elsewhere
        // 0x0101 becomes 0x0100.
        bool oddPairs = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
        if (c == 0x0131 || c == 0x0138 || c == 0x0149 || c == 0x017F) return c;
        if (oddPairs) return (c & 1) == 0 ? static_cast<char16_t>(c - 1) : c;
        return (c & 1) == 1 ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x03B1 && c <= 0x03CB && c != 0x03C2) return static_cast<char16_t>(c - 0x20);  // Greek
    // Final sigma shares its capital with 0x03C3; subtracting 0x20 would give 0x03A2, which is no
    // letter.
    if (c == 0x03C2) return 0x03A3;
    if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);  // Cyrillic
    if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
    return c;
}

bool NameSortsBefore(const std::string& a, const std::string& b) {
    std::u16string x = Utf8ToUtf16(a.data(), a.size());
    std::u16string y = Utf8ToUtf16(b.data(), b.size());
    size_t common = x.size() < y.size() ? x.size() : y.size();
    for (size_t i = 0; i < common; ++i) {
        char16_t ux = UpcaseUnit(x[i]), uy = UpcaseUnit(y[i]);
        if (ux != uy) return ux < uy;
    }
    if (x.size() != y.size()) return x.size() < y.size();
    // Separates names differing only in case: "A" comes before "a".
    return a < b;
}
