#include "platform/imapi/iso/joliet_names.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/imapi/wide_text.h"
#include "platform/name_case.h"

namespace {

// The longest Joliet name libisofs writes when long names are allowed, in UTF-16 units.
constexpr size_t kJolietNameUnits = 103;

struct Child {
    IsoNode* node;
    std::string name;         // the element's own name
    std::u16string joliet;    // its name in the Joliet tree
    bool folder;
    std::u16string twinOf = {};  // for a case twin renamed in Joliet, the name it differs from only in case
    std::u16string shared = {};  // and the name it would have shared with it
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

// The attributes a reader of either tree sees, carried over to a copy.
void CopyAttributes(IsoNode* from, IsoNode* to) {
    iso_node_set_permissions(to, iso_node_get_permissions(from));
    iso_node_set_uid(to, iso_node_get_uid(from));
    iso_node_set_gid(to, iso_node_get_gid(from));
    iso_node_set_mtime(to, iso_node_get_mtime(from));
    iso_node_set_atime(to, iso_node_get_atime(from));
    iso_node_set_ctime(to, iso_node_get_ctime(from));
}

// A copy of a file or folder under another name in `folder`: files share their original's stream,
// so libisofs writes their content once and both trees' records point at it. Links and special
// files have no place in Joliet and are left out. Null when libisofs refuses the copy.
IsoNode* CopyNode(IsoDir* folder, IsoNode* original, const std::string& name) {
    IsoNode* copy = nullptr;
    if (iso_node_get_type(original) == LIBISO_FILE) {
        IsoStream* stream = iso_file_get_stream(reinterpret_cast<IsoFile*>(original));
        iso_stream_ref(stream);  // the new file takes this reference over
        IsoFile* file = nullptr;
        if (iso_tree_add_new_file(folder, name.c_str(), stream, &file) < 0) {
            iso_stream_unref(stream);
            return nullptr;
        }
        copy = reinterpret_cast<IsoNode*>(file);
    } else if (iso_node_get_type(original) == LIBISO_DIR) {
        IsoDir* dir = nullptr;
        if (iso_tree_add_new_dir(folder, name.c_str(), &dir) < 0) return nullptr;
        copy = reinterpret_cast<IsoNode*>(dir);
        IsoDirIter* iterator = nullptr;
        if (iso_dir_get_children(reinterpret_cast<IsoDir*>(original), &iterator) >= 0) {
            IsoNode* child = nullptr;
            while (iso_dir_iter_next(iterator, &child) == 1) {
                if (iso_node_get_hidden(child) & LIBISO_HIDE_ON_JOLIET) continue;
                CopyNode(dir, child, iso_node_get_name(child));
            }
            iso_dir_iter_free(iterator);
        }
    } else {
        return nullptr;
    }
    CopyAttributes(original, copy);
    return copy;
}

// Joliet names upper-cased, each with the first child that has it.
using UncasedNames = std::unordered_map<std::u16string, size_t>;

// The first name, numbered as clashing names are, that no name of the folder has in any case.
std::u16string UncasedFreeName(const Child& twin, const UncasedNames& taken) {
    for (int width = 1; width < 8; ++width) {
        int limit = 1;
        for (int i = 0; i < width; ++i) limit *= 10;
        for (int number = 1; number < limit; ++number) {
            std::u16string candidate = Numbered(twin, number, width);
            if (!taken.count(UpcasedName(candidate))) return candidate;
        }
    }
    return std::u16string();
}

// Each child whose Joliet name equals an earlier one's but for case is named anew: the first
// numbered name that no name of the folder has in any case.
void NameCaseTwins(std::vector<Child>& children) {
    UncasedNames taken;
    taken.reserve(children.size());
    std::vector<std::pair<size_t, size_t>> twins;  // a later twin and the first of its name
    for (size_t k = 0; k < children.size(); ++k) {
        auto found = taken.emplace(UpcasedName(children[k].joliet), k);
        if (!found.second) twins.emplace_back(k, found.first->second);
    }
    for (const auto& [k, first] : twins) {
        Child& twin = children[k];
        const std::u16string name = UncasedFreeName(twin, taken);
        if (name.empty()) continue;
        taken.emplace(UpcasedName(name), k);
        twin.shared = twin.joliet;
        twin.twinOf = children[first].joliet;
        twin.joliet = name;
    }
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
    NameCaseTwins(children);
    return children;
}

// A renamed case twin is hidden from Joliet, and a Joliet-only copy under its new name takes its
// place (and its place in the walk below); a twin that cannot be copied keeps its name.
void SeparateCaseTwin(IsoDir* folder, const std::string& ownPath, Child& twin, std::vector<JolietCopy>* copies) {
    IsoNode* copy = CopyNode(folder, twin.node, NarrowFromWide(twin.joliet.c_str()));
    if (copy == nullptr) {
        ReportDiagnostic(ownPath + twin.name, "Joliet readers cannot tell it from " +
                                                  NarrowFromWide(twin.twinOf.c_str()) +
                                                  ", and no other Joliet name could be given to it");
        twin.joliet = twin.shared;
        twin.twinOf.clear();
        return;
    }
    iso_node_set_hidden(copy, iso_node_get_hidden(twin.node) | LIBISO_HIDE_ON_RR);
    iso_node_set_hidden(twin.node, iso_node_get_hidden(twin.node) | LIBISO_HIDE_ON_JOLIET);
    copies->push_back({twin.node, copy});
    twin.node = copy;
}

void NameFolder(IsoDir* folder, const std::string& ownPath, const std::string& discPath,
                std::vector<JolietCopy>* copies) {
    for (Child& child : NamedChildren(folder)) {
        if (!child.twinOf.empty()) SeparateCaseTwin(folder, ownPath, child, copies);
        const std::string stored = NarrowFromWide(child.joliet.c_str());
        std::string why;
        if (!child.twinOf.empty())
            why = "; Joliet readers match names without case, and would not tell it from " + discPath +
                  NarrowFromWide(child.twinOf.c_str()) + " (Rock Ridge keeps its name)";
        if (stored != child.name)
            ReportDiagnostic(ownPath + child.name, "stored on the disc as " + discPath + stored + why);
        if (child.folder)
            NameFolder(reinterpret_cast<IsoDir*>(child.node), ownPath + child.name + "/", discPath + stored + "/",
                       copies);
    }
}

}  // namespace

void NameJolietTree(IsoImage* image, std::vector<JolietCopy>* copies) {
    NameFolder(iso_image_get_root(image), "/", "/", copies);
}

// Innermost first: a copy inside another copy goes with its own before the outer one is freed.
void RemoveJolietCopies(std::vector<JolietCopy>* copies) {
    for (auto pair = copies->rbegin(); pair != copies->rend(); ++pair) {
        iso_node_set_hidden(pair->original, iso_node_get_hidden(pair->original) & ~LIBISO_HIDE_ON_JOLIET);
        iso_node_remove(pair->copy);
    }
    copies->clear();
}

std::vector<JolietChild> JolietChildren(IsoDir* folder) {
    std::vector<JolietChild> named;
    for (Child& child : NamedChildren(folder)) named.push_back({child.node, NarrowFromWide(child.joliet.c_str())});
    return named;
}
