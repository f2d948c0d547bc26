// How an enumerated name is compared with a chosen one.
#pragma once

#include <string>

#include <objbase.h>

// Equal length, and every pair of UTF-16 units equal once 'A' to 'Z' are mapped to 'a' to 'z'. No
// other character is folded and no locale is consulted, so the answer is the same everywhere.
bool EqualIgnoringAsciiCase(LPCOLESTR name, const std::u16string& chosen);

// The same units exactly.
bool EqualExactly(LPCOLESTR name, const std::u16string& chosen);
