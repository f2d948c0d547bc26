#include "shell/ntfs_name_order.h"

#include "platform/name_case.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <cstdint>

namespace {

// NTFS upper-cases each UTF-16 unit by its simple Unicode mapping; the C.UTF-8 locale knows the
// same mappings. Surrogates stay as they are, like NTFS's own table.
std::array<char16_t, 0x10000> BuildUpcaseTable() {
    std::array<char16_t, 0x10000> table{};
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    for (uint32_t unit = 0; unit < 0x10000; ++unit) {
        uint32_t upper = unit;
        bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        if (utf8 != static_cast<locale_t>(0) && !surrogate) {
            upper = static_cast<uint32_t>(towupper_l(static_cast<wint_t>(unit), utf8));
        } else if (unit >= u'a' && unit <= u'z') {
            upper = unit - 0x20;
        }
        // A mapping that leaves the basic plane has no single-unit form: keep the unit.
        table[unit] = static_cast<char16_t>(upper < 0x10000 ? upper : unit);
    }
    if (utf8 != static_cast<locale_t>(0)) freelocale(utf8);
    return table;
}

const std::array<char16_t, 0x10000>& UpcaseTable() {
    static const std::array<char16_t, 0x10000> table = BuildUpcaseTable();
    return table;
}

}  // namespace

int CompareNtfsKeys(std::u16string_view a, std::u16string_view b) {
    const auto& upcase = UpcaseTable();
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        char16_t left = upcase[a[i]];
        char16_t right = upcase[b[i]];
        if (left != right) return left < right ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

bool PrecedesInNtfsOrder(std::u16string_view a, std::u16string_view b) {
    int keys = CompareNtfsKeys(a, b);
    return keys != 0 ? keys < 0 : a < b;
}

std::u16string UpcasedName(std::u16string_view name) {
    const auto& upcase = UpcaseTable();
    std::u16string upcased(name);
    for (char16_t& unit : upcased) unit = upcase[unit];
    return upcased;
}
