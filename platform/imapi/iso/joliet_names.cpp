#include "platform/imapi/iso/joliet_names.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/imapi/wide_text.h"

namespace {

// The longest Joliet name libisofs writes when long names are allowed, in UTF-16 units.
constexpr size_t kJolietNameUnits = 103;

struct Child {
    IsoNode* node;
    std::string name;         // the element's own name
    std::u16string joliet;    // its name in the Joliet tree
    bool folder;
};

bool IsJolietReplaced(char16_t c) {
    return c < 0x20 || c == u'*' || c == u'/' || c == u':' || c == u';' || c == u'?' || c == u'\\';
}

std::u16string JolietForm(const std::string& name) {
    std::u16string joliet = WideFromNarrow(name);
    for (char16_t& c : joliet)
        if (IsJolietReplaced(c)) c = u'_';
    if (joliet.size() > kJolietNameUnits) joliet.resize(kJolietNameUnits);
    return joliet;
}

std::u16string Digits(int number, int width) {
    std::string text = std::to_string(number);
    if (text.size() < static_cast<size_t>(width)) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return std::u16string(text.begin(), text.end());
}

// One numbered candidate for a clashing name: the name (cut to leave room for the digits) and the
// number, then the extension of a file.
std::u16string Numbered(const Child& child, int number, int width) {
    std::u16string base = child.joliet;
    std::u16string extension;
    const size_t dot = base.rfind(u'.');
    const bool hasExtension = !child.folder && dot != std::u16string::npos;
    if (hasExtension) {
        extension = base.substr(dot + 1);
        base.resize(dot);
        long room = static_cast<long>(kJolietNameUnits) - static_cast<long>(extension.size()) - width;
        if (room <= 0) {
            extension.resize(static_cast<size_t>(std::max<long>(static_cast<long>(extension.size()) + room - 1, 0)));
            room = static_cast<long>(kJolietNameUnits) - static_cast<long>(extension.size()) - width;
        }
        if (room >= 0 && base.size() > static_cast<size_t>(room)) base.resize(static_cast<size_t>(room));
        return base + Digits(number, width) + u"." + extension;
    }
    const size_t room = kJolietNameUnits - static_cast<size_t>(width);
    if (base.size() > room) base.resize(room);
    return base + Digits(number, width);
}

// Numbers a run of children of one Joliet name as libisofs does: each takes the next number, in as
// few digits as the run needs, that no name of the folder has yet.
void NumberRun(std::vector<Child>& children, size_t first, size_t last, std::set<std::u16string>* taken) {
    for (int width = 1; width < 8; ++width) {
        int limit = 1;
        for (int i = 0; i < width; ++i) limit *= 10;
        // The name to number is the first child's as this attempt starts: after a failed attempt
        // it is already numbered, and the longer numbers go after that.
        const Child model = children[first];
        int number = 0;
        bool fits = true;
        for (size_t k = first; k <= last && fits; ++k) {
            std::u16string candidate;
            do {
                candidate = Numbered(model, number, width);
                fits = ++number <= limit;
            } while (fits && taken->count(candidate));
            if (!fits) break;
            taken->erase(children[k].joliet);
            children[k].joliet = candidate;
            taken->insert(candidate);
        }
        if (fits) return;
    }
}

std::vector<Child> ChildrenOf(IsoDir* folder) {
    std::vector<Child> children;
    IsoDirIter* iterator = nullptr;
    if (iso_dir_get_children(folder, &iterator) < 0) return children;
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(iterator, &node) == 1) {
        if (iso_node_get_hidden(node) & LIBISO_HIDE_ON_JOLIET) continue;
        const char* name = iso_node_get_name(node);
        Child child{node, name ? name : "", {}, iso_node_get_type(node) == LIBISO_DIR};
        child.joliet = JolietForm(child.name);
        children.push_back(std::move(child));
    }
    iso_dir_iter_free(iterator);
    return children;
}

// The children with their Joliet names, in the order of those names.
std::vector<Child> NamedChildren(IsoDir* folder) {
    std::vector<Child> children = ChildrenOf(folder);
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return a.joliet < b.joliet; });
    // The set of names is made only for a folder where names clash: a folder of many thousand
    // entries that need no numbers costs no second copy of its names.
    std::set<std::u16string> taken;
    for (size_t first = 0; first < children.size();) {
        size_t last = first;
        while (last + 1 < children.size() && children[last + 1].joliet == children[first].joliet) ++last;
        if (last > first && taken.empty())
            for (const Child& child : children) taken.insert(child.joliet);
        if (last > first) NumberRun(children, first, last, &taken);
        first = last + 1;
    }
    return children;
}

void ReportFolder(IsoDir* folder, const std::string& ownPath, const std::string& discPath) {
    for (const Child& child : NamedChildren(folder)) {
        const std::string stored = NarrowFromWide(child.joliet.c_str());
        if (stored != child.name)
            ReportDiagnostic(ownPath + child.name, "stored on the disc as " + discPath + stored);
        if (child.folder)
            ReportFolder(reinterpret_cast<IsoDir*>(child.node), ownPath + child.name + "/", discPath + stored + "/");
    }
}

}  // namespace

void ReportJolietRenames(IsoImage* image) { ReportFolder(iso_image_get_root(image), "/", "/"); }

std::vector<JolietChild> JolietChildren(IsoDir* folder) {
    std::vector<JolietChild> named;
    for (Child& child : NamedChildren(folder)) named.push_back({child.node, NarrowFromWide(child.joliet.c_str())});
    return named;
}
