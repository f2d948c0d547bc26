#include "platform/imapi/iso/joliet_numbering.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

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
    std::unordered_set<std::u16string> taken;  // every name of the folder, upper-cased
    taken.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        named[i].name = JolietForm(entries[i].name);
        uncased[i] = UpcasedName(named[i].name);
        taken.insert(uncased[i]);
    }
    // The order of Joliet names; among equal ones, a name Joliet holds unchanged comes first.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (named[a].name != named[b].name) return named[a].name < named[b].name;
        return (named[a].name == entries[a].name) > (named[b].name == entries[b].name);
    });
    std::unordered_map<std::u16string, size_t> owners;  // upper-cased name -> the entry that keeps it
    std::unordered_map<std::u16string, unsigned> nextNumber;
    for (size_t i : order) {
        auto owner = owners.emplace(uncased[i], i);
        if (owner.second) continue;
        const size_t first = owner.first->second;
        unsigned& number = nextNumber.emplace(uncased[i], 1).first->second;
        std::u16string candidate;
        do {
            candidate = NumberedJolietName(named[i].name, entries[i].folder, number++);
        } while (!taken.insert(UpcasedName(candidate)).second);
        named[i].caseOnly = named[i].name != named[first].name;
        named[i].metWith = static_cast<int>(first);
        named[i].name = std::move(candidate);
    }
    return named;
}
