/*
 * Converts between UTF-8 and UTF-16 by way of whole code points. Each decoder loop reads one
 * sequence, checks it and passes the code point to the appender for the other encoding. Bad input
 * never stops a conversion: U+FFFD takes its place and reading goes on.
 */
#include "text/utf.h"

namespace {

// Expects at most 0x10FFFF. U+1F600 less 0x10000 is 0xF600, which splits into 0x3D and 0x200 and
// gives D83D DE00.
void AppendUtf16(std::u16string& out, char32_t code) {
    if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(code));
    }
}

// U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(const char* text, size_t length, bool* valid) {
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes.
    out.reserve(length);
    bool allValid = true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // 0xC0, 0xC1 and 0xF5 to 0xFF never start a sequence.
        int extra = lead >= 0xF5 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            allValid = false;
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // continuation bytes.
        char32_t code = lead & (0x3F >> extra);
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra) && i + j < length; ++j) {
            // The byte that breaks a sequence is not consumed: E2 82 41 gives one U+FFFD, then
            // "A".
            if ((bytes[i + j] & 0xC0) != 0x80) break;
            code = (code << 6) | (bytes[i + j] & 0x3F);
        }
        // E0 80 80 would otherwise decode to zero. Two-byte forms need no test, as C0 and C1 are
        // already refused as leads.
        bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
        bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (j != static_cast<size_t>(extra) + 1 || overlong || surrogate || code > 0x10FFFF) {
            out.push_back(0xFFFD);
            allValid = false;
            // `j` is at least 1, so the loop always advances.
            i += j;
            continue;
        }
        AppendUtf16(out, code);
        i += j;
    }
    if (valid) *valid = allValid;
    return out;
}

std::string Utf16ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);  // enough for ASCII, which short names then keep inside the string
    for (size_t i = 0; i < length; ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}
