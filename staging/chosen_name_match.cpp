#include "staging/chosen_name_match.h"

namespace {

OLECHAR FoldAscii(OLECHAR unit) { return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit; }

template <typename Same>
bool EqualBy(LPCOLESTR name, const std::u16string& chosen, Same same) {
    if (name == nullptr) return false;
    size_t i = 0;
    for (; i < chosen.size(); ++i) {
        if (name[i] == 0 || !same(name[i], chosen[i])) return false;
    }
    return name[i] == 0;
}

}  // namespace

// Asked of every entry of a folder for every entry chosen from it: units that are equal as they
// stand are not folded.
bool EqualIgnoringAsciiCase(LPCOLESTR name, const std::u16string& chosen) {
    return EqualBy(name, chosen, [](OLECHAR a, OLECHAR b) { return a == b || FoldAscii(a) == FoldAscii(b); });
}

bool EqualExactly(LPCOLESTR name, const std::u16string& chosen) {
    return EqualBy(name, chosen, [](OLECHAR a, OLECHAR b) { return a == b; });
}
