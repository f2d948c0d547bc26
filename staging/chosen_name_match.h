// How an enumerated name is compared with a chosen one. A pass over a folder compares every entry
// with every name chosen from it, so the comparisons are inline and stop at the first unit that
// differs.
#pragma once

#include <string>

#include <objbase.h>

namespace chosen_name_match {

inline OLECHAR FoldAscii(OLECHAR unit) { return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit; }

template <typename Same>
bool EqualBy(LPCOLESTR name, const std::u16string& chosen, Same same) {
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
// Units that are equal as they stand are not folded.
inline bool EqualIgnoringAsciiCase(LPCOLESTR name, const std::u16string& chosen) {
    using chosen_name_match::FoldAscii;
    return chosen_name_match::EqualBy(
        name, chosen, [](OLECHAR a, OLECHAR b) { return a == b || FoldAscii(a) == FoldAscii(b); });
}

// The same units exactly.
inline bool EqualExactly(LPCOLESTR name, const std::u16string& chosen) {
    return chosen_name_match::EqualBy(name, chosen, [](OLECHAR a, OLECHAR b) { return a == b; });
}
