#include "platform/imapi/iso/joliet_numbering.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "platform/imapi/iso/joliet_rules.h"
#include "platform/name_case.h"

std::u16string NumberedJolietName(std::u16string_view joliet, bool folder, unsigned number) {
    const std::string text = std::to_string(number);
    const std::u16string digits(text.begin(), text.end());
    const size_t dot = joliet.rfind(u'.');
    if (!folder && dot != std::u16string_view::npos && dot > 0) {
        const std::u16string_view extension = joliet.substr(dot);  // with its dot
        // An extension so long that no unit of the base would be left is cut like a name without one.
        if (extension.size() + digits.size() < kJolietNameUnits) {
            const size_t room = kJolietNameUnits - extension.size() - digits.size();
            return std::u16string(CutWhole(joliet.substr(0, dot), room)) + digits + std::u16string(extension);
        }
    }
    return std::u16string(CutWhole(joliet, kJolietNameUnits - digits.size())) + digits;
}

std::vector<JolietNaming> NameJolietFolder(const std::vector<JolietEntry>& entries) {
    std::vector<JolietNaming> named(entries.size());
    std::vector<std::u16string> uncased(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        named[i].name = JolietForm(entries[i].name);
        uncased[i] = UpcasedName(named[i].name);
    }
    // Twins side by side, each group in the order of its Joliet names, a name Joliet holds
    // unchanged before one that had characters replaced. A folder of many thousand entries is
    // named with no copy of its names beyond these.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (uncased[a] != uncased[b]) return uncased[a] < uncased[b];
        if (named[a].name != named[b].name) return named[a].name < named[b].name;
        return (named[a].name == entries[a].name) > (named[b].name == entries[b].name);
    });
    std::set<std::u16string> given;  // numbered names, upper-cased
    auto taken = [&](const std::u16string& name) {
        auto at = std::lower_bound(order.begin(), order.end(), name,
                                   [&](size_t index, const std::u16string& value) { return uncased[index] < value; });
        return (at != order.end() && uncased[*at] == name) || given.count(name) > 0;
    };
    size_t owner = 0;  // the entry that keeps the name of the group being named
    unsigned number = 1;
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        if (k == 0 || uncased[i] != uncased[owner]) {
            owner = i;
            number = 1;
            continue;
        }
        std::u16string candidate;
        std::u16string upcased;
        do {
            candidate = NumberedJolietName(named[i].name, entries[i].folder, number++);
            upcased = UpcasedName(candidate);
        } while (taken(upcased));
        given.insert(std::move(upcased));
        named[i].caseOnly = named[i].name != named[owner].name;
        named[i].metWith = static_cast<int>(owner);
        named[i].name = std::move(candidate);
    }
    return named;
}
