/*
 * Finds the directory blocks in a passing image and hands their records to a visitor. The primary
 * descriptor seeds the folder map with the root; each block found in the map is then parsed, and
 * its subfolder records add further entries. A folder must therefore be registered before its own
 * blocks arrive, which is why the order of reads matters.
 */
#include "platform/imapi/iso/iso9660_tree_walk.h"

#include <cstring>
#include <iterator>

namespace {

using namespace iso9660_record;

// The primary volume descriptor in block 16 holds the root's directory record at byte 156. Records
// never cross a block; a zero length ends a block's records.
constexpr uint64_t kPrimaryDescriptorBlock = 16;
constexpr size_t kRootRecordOffset = 156;

// Rounds up: 2049 bytes take 2 blocks.
uint64_t BlocksOf(const uint8_t* record) { return (Size(record) + kBlockBytes - 1) / kBlockBytes; }

}  // namespace

uint32_t iso9660_record::Little32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

const Iso9660TreeWalk::Folder* Iso9660TreeWalk::FolderAt(uint64_t block) const {
    // Only the last folder starting at or before the block can hold it: one at 20 with 3 blocks
    // covers 20 to 22, so 23 gives null.
    auto after = folders_.upper_bound(block);
    if (after == folders_.begin()) return nullptr;
    const auto& [first, folder] = *std::prev(after);
    return block < first + folder.blocks ? &folder : nullptr;
}

void Iso9660TreeWalk::PassFolderBlock(const Folder& folder, uint8_t* block, const Visit& visit) {
    for (size_t at = 0; at < kBlockBytes && block[at] != 0;) {
        uint8_t* record = block + at;
        const size_t length = record[0];
        const size_t identifierLength = record[kIdentifierLengthAt];
        // 34 is the 33 fixed bytes plus a one-byte identifier. Later records cannot be located
        // without a valid length, so the rest of the block is skipped.
        if (length < 34 || at + length > kBlockBytes || kIdentifierAt + identifierLength > length)
            return;  // not a tree we know
        // Registering these entries would overwrite this folder's and its parent's paths in the
        // map.
        const bool self = identifierLength == 1 && (record[kIdentifierAt] == 0 || record[kIdentifierAt] == 1);
        if (!self) {
            if (IsDirectory(record)) {
                const std::string identifier(reinterpret_cast<char*>(record + kIdentifierAt), identifierLength);
                // Done before the visit, which may change the record.
                folders_[Extent(record)] = {folder.path + "/" + identifier, BlocksOf(record)};
            }
            visit(folder.path, record);
        }
        at += length;
    }
}

void Iso9660TreeWalk::Pass(uint64_t offset, uint8_t* buffer, size_t count, const Visit& visit) {
    if (offset % kBlockBytes) return;
    // A partial block at the end is ignored, not kept for the next call.
    for (size_t at = 0; at + kBlockBytes <= count; at += kBlockBytes) {
        const uint64_t block = (offset + at) / kBlockBytes;
        uint8_t* bytes = buffer + at;
        if (block == kPrimaryDescriptorBlock && bytes[0] == 1 && memcmp(bytes + 1, "CD001", 5) == 0) {
            const uint8_t* root = bytes + kRootRecordOffset;
            folders_[Extent(root)] = {"", BlocksOf(root)};
        } else if (const Folder* folder = FolderAt(block)) {
            // The folder's own entry in the map may be replaced while its block is passed.
            const Folder copy = *folder;
            PassFolderBlock(copy, bytes, visit);
        }
    }
}
