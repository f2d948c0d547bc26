#include "platform/imapi/iso/joliet_names.h"

#include <algorithm>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/imapi/iso/joliet_numbering.h"
#include "platform/imapi/iso/joliet_rules.h"
#include "platform/imapi/wide_text.h"
#include "platform/imapi/iso/iso_library.h"

namespace {

struct Child {
    IsoNode* node;
    std::string name;       // the element's own name
    std::u16string joliet;  // its name in the Joliet tree
    bool folder;
    std::u16string metWith = {};  // for a child numbered in Joliet, the name it would have met
    bool caseOnly = false;        // and whether it would have met it only without case
};

std::vector<Child> ChildrenOf(IsoDir* folder) {
    std::vector<Child> children;
    ForEachIsoChild(folder, [&children](IsoNode* node) {
        if (iso_node_get_hidden(node) & LIBISO_HIDE_ON_JOLIET) return;
        const char* name = iso_node_get_name(node);
        children.push_back({node, name ? name : "", {}, iso_node_get_type(node) == LIBISO_DIR});
    });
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
        ForEachIsoChild(reinterpret_cast<IsoDir*>(original), [dir](IsoNode* child) {
            if (iso_node_get_hidden(child) & LIBISO_HIDE_ON_JOLIET) return;
            CopyNode(dir, child, iso_node_get_name(child));
        });
    } else {
        return nullptr;
    }
    CopyAttributes(original, copy);
    return copy;
}

// The children with their Joliet names, in the order of those names.
std::vector<Child> NamedChildren(IsoDir* folder) {
    std::vector<Child> children = ChildrenOf(folder);
    std::vector<JolietNaming> named;
    {
        std::vector<JolietEntry> entries;
        entries.reserve(children.size());
        for (const Child& child : children) entries.push_back({WideFromNarrow(child.name), child.folder});
        named = NameJolietFolder(entries);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (named[i].metWith < 0) continue;
        children[i].metWith = named[static_cast<size_t>(named[i].metWith)].name;
        children[i].caseOnly = named[i].caseOnly;
    }
    for (size_t i = 0; i < children.size(); ++i) children[i].joliet = std::move(named[i].name);
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return a.joliet < b.joliet; });
    return children;
}

// A numbered twin is hidden from Joliet, and a Joliet-only copy under its new name takes its place
// (and its place in the walk below); a twin that cannot be copied is left to libisofs, which
// numbers names that meet in its own way.
void SeparateTwin(IsoDir* folder, const std::string& ownPath, Child& twin, std::vector<JolietCopy>* copies) {
    IsoNode* copy = CopyNode(folder, twin.node, NarrowFromWide(twin.joliet.c_str()));
    if (copy == nullptr) {
        ReportDiagnostic(ownPath + twin.name, "Joliet readers cannot tell it from " +
                                                  NarrowFromWide(twin.metWith.c_str()) +
                                                  ", and no other Joliet name could be given to it");
        twin.joliet = JolietForm(WideFromNarrow(twin.name));
        twin.metWith.clear();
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
        if (!child.metWith.empty()) SeparateTwin(folder, ownPath, child, copies);
        const std::string stored = NarrowFromWide(child.joliet.c_str());
        std::string why;
        if (!child.metWith.empty() && child.caseOnly)
            why = "; Joliet readers match names without case, and would not tell it from " + discPath +
                  NarrowFromWide(child.metWith.c_str()) + " (Rock Ridge keeps its name)";
        else if (!child.metWith.empty())
            why = "; its name in Joliet would be that of " + discPath + NarrowFromWide(child.metWith.c_str()) +
                  " (Rock Ridge keeps its name)";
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
        RemoveIsoNode(pair->copy);
    }
    copies->clear();
}

std::vector<JolietChild> JolietChildren(IsoDir* folder) {
    std::vector<JolietChild> named;
    for (Child& child : NamedChildren(folder)) named.push_back({child.node, NarrowFromWide(child.joliet.c_str())});
    return named;
}
