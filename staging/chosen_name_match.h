// How an enumerated name is compared with a chosen one. A pass over a folder compares every entry
// with every name chosen from it, so the comparisons are inline and stop at the first unit that
// differs.
#pragma once

#include <string>

#include <objbase.h>

namespace chosen_name_match {

// Units that fold to the same letter differ in one bit, 0x20, and are letters with it set: any other
// difference is told apart at once, which is what nearly every comparison meets.
inline bool SameFolded(OLECHAR a, OLECHAR b) {
    if (a == b) return true;
    if ((a ^ b) != 0x20) return false;
    const OLECHAR lower = a | 0x20;
    return lower >= u'a' && lower <= u'z';
}

template <typename Same>
bool EqualBy(LPCOLESTR name, const std::basic_string<OLECHAR>& chosen, Same same) {
    if (name == nullptr) return false;
    const OLECHAR* want = chosen.c_str();
    size_t i = 0;
    for (; want[i] != 0; ++i) {
        if (!same(name[i], want[i])) return false;  // also where the name ends first
    }
    return name[i] == 0;
}

}  // namespace chosen_name_match

// Equal length, and every pair of UTF-16 units equal once 'A' to 'Z' are mapped to 'a' to 'z'. No
// other character is folded and no locale is consulted, so the answer is the same everywhere.
inline bool EqualIgnoringAsciiCase(LPCOLESTR name, const std::basic_string<OLECHAR>& chosen) {
    return chosen_name_match::EqualBy(name, chosen, chosen_name_match::SameFolded);
}

// The same units exactly.
inline bool EqualExactly(LPCOLESTR name, const std::basic_string<OLECHAR>& chosen) {
    return chosen_name_match::EqualBy(name, chosen, [](OLECHAR a, OLECHAR b) { return a == b; });
}
