#include "platform/imapi/iso/iso9660_twins.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

std::string ReaderIso9660Name(std::string_view identifier) {
    if (identifier.size() >= 2 && identifier.substr(identifier.size() - 2) == ";1") identifier.remove_suffix(2);
    if (!identifier.empty() && identifier.back() == '.') identifier.remove_suffix(1);
    std::string name(identifier);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

namespace {

// `identifier` with the end of its base replaced by `number`, or "" when the base is too short.
std::string Numbered(const std::string& identifier, unsigned number) {
    const std::string digits = std::to_string(number);
    const size_t dot = identifier.find('.');
    const size_t baseEnd = dot == std::string::npos ? identifier.find(';') : dot;
    const size_t base = baseEnd == std::string::npos ? identifier.size() : baseEnd;
    if (base < digits.size()) return "";
    std::string numbered = identifier;
    numbered.replace(base - digits.size(), digits.size(), digits);
    return numbered;
}

}  // namespace

std::vector<std::string> RenameIso9660Twins(const std::vector<Iso9660Entry>& entries) {
    std::vector<std::string> renamed(entries.size());
    std::set<std::string> shown;  // every name a reader shows in the folder
    std::set<std::string> identifiers;
    bool alike = false;  // identifiers libisofs itself would number
    for (const Iso9660Entry& entry : entries) {
        shown.insert(ReaderIso9660Name(entry.identifier));
        alike = !identifiers.insert(entry.identifier).second || alike;
    }
    // A folder where names came out equal is numbered by libisofs in its own way, which this
    // cannot foresee; such a folder is left as libisofs writes it.
    if (alike || shown.size() == entries.size()) return renamed;
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return entries[a].identifier < entries[b].identifier; });
    std::set<std::string> owned;
    for (size_t i : order) {
        if (owned.insert(ReaderIso9660Name(entries[i].identifier)).second || entries[i].folder) continue;
        for (unsigned number = 1;; ++number) {
            const std::string candidate = Numbered(entries[i].identifier, number);
            if (candidate.empty()) break;
            if (shown.insert(ReaderIso9660Name(candidate)).second) {
                renamed[i] = candidate;
                break;
            }
        }
    }
    return renamed;
}
