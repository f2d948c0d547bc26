#include "platform/imapi/iso/iso9660_renaming.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/imapi/iso/iso9660_twins.h"
#include "platform/imapi/iso/iso_library.h"

namespace {

// The identifier libisofs writes for a node with `options`; "" when it cannot say.
std::string IdentifierOf(IsoNode* node, IsoWriteOpts* options) {
    const char* name = iso_node_get_name(node);
    if (!name) return "";
    char* converted = nullptr;
    size_t length = 0;
    const int flag = 3 | (iso_node_get_type(node) == LIBISO_DIR ? 256 : 0) | 512;
    if (iso_conv_name_chars(options, const_cast<char*>(name), strlen(name), &converted, &length, flag) < 0 ||
        !converted)
        return "";
    std::string identifier(converted, length);
    free(converted);
    return identifier;
}

struct Child {
    IsoNode* node;
    Iso9660Entry entry;
};

void PlanFolder(IsoDir* folder, const std::string& ownPath, const std::string& isoPath, IsoWriteOpts* options,
                Iso9660Renaming* renaming) {
    std::vector<Child> children;
    auto iterating = HoldIsoDirIterators();
    IsoDirIter* iterator = nullptr;
    if (iso_dir_get_children(folder, &iterator) < 0) return;
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(iterator, &node) == 1) {
        if (iso_node_get_hidden(node) & LIBISO_HIDE_ON_RR) continue;  // not in this tree
        children.push_back({node, {IdentifierOf(node, options), iso_node_get_type(node) == LIBISO_DIR}});
    }
    iso_dir_iter_free(iterator);
    std::vector<Iso9660Entry> entries;
    for (const Child& child : children) entries.push_back(child.entry);
    const std::vector<std::string> renamed = RenameIso9660Twins(entries);
    for (size_t i = 0; i < children.size(); ++i) {
        const std::string name = iso_node_get_name(children[i].node);
        if (!renamed[i].empty()) {
            std::string met;
            for (const Child& other : children)
                if (other.entry.folder && ReaderIso9660Name(other.entry.identifier) ==
                                              ReaderIso9660Name(children[i].entry.identifier))
                    met = other.entry.identifier;
            renaming->Rename(isoPath, children[i].entry.identifier, renamed[i]);
            ReportDiagnostic(ownPath + name, "stored in the plain ISO 9660 tree as " + isoPath + "/" + renamed[i] +
                                                 "; readers of that tree alone would not tell it from the folder " +
                                                 isoPath + "/" + met + " (Joliet and Rock Ridge keep its name)");
        }
        if (children[i].entry.folder && !children[i].entry.identifier.empty())
            PlanFolder(reinterpret_cast<IsoDir*>(children[i].node), ownPath + name + "/",
                       isoPath + "/" + children[i].entry.identifier, options, renaming);
    }
}

}  // namespace

void Iso9660Renaming::Plan(IsoImage* image, IsoWriteOpts* options) {
    renames_.clear();
    walk_ = Iso9660TreeWalk();
    PlanFolder(iso_image_get_root(image), "/", "", options, this);
}

void Iso9660Renaming::Patch(uint64_t offset, uint8_t* buffer, size_t count) {
    if (renames_.empty()) return;
    walk_.Pass(offset, buffer, count, [this](const std::string& folder, uint8_t* record) {
        using namespace iso9660_record;
        if (IsDirectory(record)) return;
        auto renames = renames_.find(folder);
        if (renames == renames_.end()) return;
        // Every record of a file stored in several extents carries its identifier.
        const size_t length = record[kIdentifierLengthAt];
        auto renamed = renames->second.find(std::string(reinterpret_cast<char*>(record + kIdentifierAt), length));
        if (renamed != renames->second.end() && renamed->second.size() == length)
            memcpy(record + kIdentifierAt, renamed->second.data(), length);
    });
}
