// UTF-8 and UTF-16 conversion shared by the text functions.
#pragma once

#include <string>

// Decodes UTF-8; invalid sequences become U+FFFD. `valid` (optional) tells whether all was valid.
std::u16string Utf8ToUtf16(const char* text, size_t length, bool* valid = nullptr);
// Encodes UTF-16; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, size_t length);
