#include "platform/imapi/iso/iso9660_renaming.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/imapi/iso/iso9660_twins.h"
#include "platform/imapi/iso/iso_library.h"

namespace {

// The identifiers libisofs writes for names with one set of options. Asking libisofs costs a
// conversion of its own for every name (a character set conversion opened and closed each time),
// while trees repeat names from folder to folder (file0.dat, index.html, .git): each name is asked
// once per kind, file or folder. What is kept is bounded, so that a tree of a hundred thousand
// different names keeps no copy of them all: it starts over once full.
class Identifiers {
public:
    explicit Identifiers(IsoWriteOpts* options) : options_(options) {}

    // The identifier libisofs writes for `node`; "" when it cannot say.
    const std::string& Of(IsoNode* node) {
        static const std::string kUnknown;
        const char* name = iso_node_get_name(node);
        if (!name) return kUnknown;
        const bool folder = iso_node_get_type(node) == LIBISO_DIR;
        key_.assign(name);
        key_.push_back(folder ? '/' : '\0');  // no name holds either
        auto found = known_.find(key_);
        if (found == known_.end()) {
            if (known_.size() >= kMostKept) known_.clear();
            found = known_.emplace(key_, Convert(name, folder)).first;
        }
        return found->second;
    }

private:
    std::string Convert(const char* name, bool folder) const {
        char* converted = nullptr;
        size_t length = 0;
        const int flag = 3 | (folder ? 256 : 0) | 512;
        if (iso_conv_name_chars(options_, const_cast<char*>(name), strlen(name), &converted, &length, flag) < 0 ||
            !converted)
            return "";
        std::string identifier(converted, length);
        free(converted);
        return identifier;
    }

    static constexpr size_t kMostKept = 4096;
    IsoWriteOpts* options_;
    std::unordered_map<std::string, std::string> known_;
    std::string key_;
};

struct Child {
    IsoNode* node;
    Iso9660Entry entry;
};

void PlanFolder(IsoDir* folder, const std::string& ownPath, const std::string& isoPath, Identifiers& identifiers,
                Iso9660Renaming* renaming) {
    std::vector<Child> children;
    ForEachIsoChild(folder, [&](IsoNode* node) {
        if (iso_node_get_hidden(node) & LIBISO_HIDE_ON_RR) return;  // not in this tree
        children.push_back({node, {identifiers.Of(node), iso_node_get_type(node) == LIBISO_DIR}});
    });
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
                       isoPath + "/" + children[i].entry.identifier, identifiers, renaming);
    }
}

}  // namespace

void Iso9660Renaming::Plan(IsoImage* image, IsoWriteOpts* options) {
    renames_.clear();
    walk_ = Iso9660TreeWalk();
    Identifiers identifiers(options);
    PlanFolder(iso_image_get_root(image), "/", "", identifiers, this);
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
