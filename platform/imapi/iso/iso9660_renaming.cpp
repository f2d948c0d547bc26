#include "platform/imapi/iso/iso9660_renaming.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/imapi/iso/iso9660_twins.h"

namespace {

// ECMA-119: 2048-byte blocks; the primary volume descriptor in block 16 holds the root's directory
// record at byte 156. A directory record: its length, the extent's block (little-endian at 2), its
// size (little-endian at 10), flags at 25 (2: a directory), the identifier's length at 32 and the
// identifier at 33. Records never cross a block; a zero length ends a block's records.
constexpr uint64_t kBlockBytes = 2048;
constexpr uint64_t kPrimaryDescriptorBlock = 16;
constexpr size_t kRootRecordOffset = 156;
constexpr uint8_t kDirectoryFlag = 2;

uint32_t Little32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

uint64_t BlocksOf(const uint8_t* record) { return (Little32(record + 10) + kBlockBytes - 1) / kBlockBytes; }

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
    folders_.clear();
    PlanFolder(iso_image_get_root(image), "/", "", options, this);
}

const Iso9660Renaming::Folder* Iso9660Renaming::FolderAt(uint64_t block) const {
    auto after = folders_.upper_bound(block);
    if (after == folders_.begin()) return nullptr;
    const auto& [first, folder] = *std::prev(after);
    return block < first + folder.blocks ? &folder : nullptr;
}

void Iso9660Renaming::PatchFolderBlock(const Folder& folder, uint8_t* block) {
    auto renames = renames_.find(folder.path);
    for (size_t at = 0; at < kBlockBytes && block[at] != 0;) {
        uint8_t* record = block + at;
        const size_t length = record[0];
        const size_t identifierLength = record[32];
        if (length < 34 || at + length > kBlockBytes || 33 + identifierLength > length) return;  // not a tree we know
        const std::string identifier(reinterpret_cast<char*>(record + 33), identifierLength);
        const bool self = identifierLength == 1 && (record[33] == 0 || record[33] == 1);  // "." and ".."
        if ((record[25] & kDirectoryFlag) && !self) {
            folders_[Little32(record + 2)] = {folder.path + "/" + identifier, BlocksOf(record)};
        } else if (!self && renames != renames_.end()) {
            // Every record of a file stored in several extents carries its identifier.
            auto renamed = renames->second.find(identifier);
            if (renamed != renames->second.end() && renamed->second.size() == identifierLength)
                memcpy(record + 33, renamed->second.data(), identifierLength);
        }
        at += length;
    }
}

void Iso9660Renaming::Patch(uint64_t offset, uint8_t* buffer, size_t count) {
    if (renames_.empty() || offset % kBlockBytes) return;
    for (size_t at = 0; at + kBlockBytes <= count; at += kBlockBytes) {
        const uint64_t block = (offset + at) / kBlockBytes;
        uint8_t* bytes = buffer + at;
        if (block == kPrimaryDescriptorBlock && bytes[0] == 1 && memcmp(bytes + 1, "CD001", 5) == 0) {
            const uint8_t* root = bytes + kRootRecordOffset;
            folders_[Little32(root + 2)] = {"", BlocksOf(root)};
        } else if (const Folder* folder = FolderAt(block)) {
            PatchFolderBlock(*folder, bytes);
        }
    }
}
