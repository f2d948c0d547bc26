/*
 * Walks the volume descriptors and turns what they point to into a list of named block ranges.
 * Each primary or Joliet descriptor leads to its two path tables, and the L table in turn to one
 * directory per record; a boot record leads to the catalog and from there to the image.
 * Descriptors come from the caller's copy as far as it reaches, everything else through
 * DiscBlocks. A failed read or a malformed value cuts that branch short, and what was already
 * found stays in the list.
 */
#include "platform/imapi/verification/disc_structures.h"

#include <algorithm>
#include <cstring>

#include "platform/imapi/iso/joliet_rules.h"
#include "platform/imapi/wide_text.h"

namespace {

constexpr int64_t kBlock = DiscBlocks::kBlockBytes;
constexpr int64_t kFirstDescriptor = static_cast<int64_t>(kFirstDescriptorBlock);
constexpr int64_t kMostDescriptors = static_cast<int64_t>(kDescriptorBlocksSearched);
// Far above the path tables of any disc; a larger size read back is damage, not a table.
constexpr uint32_t kLargestPathTable = 64u << 20;

// Numbers are put together byte by byte, so neither the host's byte order nor the alignment of
// `at` matters.
uint32_t Little32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}
uint32_t Big32(const uint8_t* at) {
    return static_cast<uint32_t>(at[3]) | static_cast<uint32_t>(at[2]) << 8 | static_cast<uint32_t>(at[1]) << 16 |
           static_cast<uint32_t>(at[0]) << 24;
}
uint16_t Little16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// Rounds up to whole blocks: 2048 bytes give 1, 2049 give (2049 + 2047) / 2048 = 2, and 0 gives 0,
// which Add then drops.
int64_t BlocksOf(uint64_t bytes) { return static_cast<int64_t>((bytes + kBlock - 1) / kBlock); }

// Joliet names are stored as 16-bit units, high byte first: the bytes 00 41 become "A". A lone
// last byte of an odd length is ignored.
std::string NameInTree(const uint8_t* bytes, size_t length, bool joliet) {
    if (!joliet) return std::string(reinterpret_cast<const char*>(bytes), length);
    std::u16string wide;
    for (size_t at = 0; at + 1 < length; at += 2) wide.push_back(static_cast<char16_t>(bytes[at] << 8 | bytes[at + 1]));
    return NarrowFromWide(wide.c_str());
}

class StructureMap {
public:
    StructureMap(DiscBlocks& disc, const std::vector<uint8_t>& recorded, uint64_t bootImageBytes)
        : disc_(disc), recorded_(recorded), bootImageBytes_(bootImageBytes) {}

    // Serves for one call only, since the list is moved out at the end. The loop ends at the
    // terminator, at the first block without the "CD001" mark, or after kMostDescriptors blocks,
    // so a disc lacking a terminator cannot keep it going.
    std::vector<DiscStructure> Map() {
        Add(0, kFirstDescriptor, "the system area");
        uint8_t block[kBlock];
        for (int64_t at = kFirstDescriptor; at < kFirstDescriptor + kMostDescriptors; ++at) {
            if (!ReadDescriptor(at, block) || memcmp(block + 1, "CD001", 5) != 0) break;
            if (block[0] == kTerminatorDescriptor) {
                Add(at, 1, "the volume descriptor set terminator");
                break;
            }
            if (block[0] == 1) {
                Add(at, 1, "the primary volume descriptor");
                MapTree(block, "the ISO 9660 tree", false);
            } else if (IsJolietDescriptor(block)) {
                Add(at, 1, "the Joliet volume descriptor");
                MapTree(block, "the Joliet tree", true);
            } else if (block[0] == 0) {
                Add(at, 1, "the El Torito boot record");
                MapBoot(Little32(block + 71));
            } else {
                Add(at, 1, "a volume descriptor");
            }
        }
        return std::move(structures_);
    }

private:
    bool Read(int64_t first, int64_t count, uint8_t* bytes) {
        int64_t failed = -1;
        return disc_.Read(first, count, bytes, &failed);
    }

    bool ReadDescriptor(int64_t block, uint8_t* bytes) {
        const size_t at = static_cast<size_t>((block - kFirstDescriptor) * kBlock);
        // Block kFirstDescriptor lies at offset 0 of the copy and the next at 2048. With a copy of
        // 4096 bytes, the third descriptor would end at 6144, so it is read from the disc; an
        // empty copy sends every descriptor there.
        if (at + kBlock > recorded_.size()) return Read(block, 1, bytes);
        memcpy(bytes, recorded_.data() + at, static_cast<size_t>(kBlock));
        return true;
    }

    void Add(int64_t first, int64_t blocks, const std::string& name) {
        if (blocks > 0) structures_.push_back({first, blocks, name});
    }

    // The path tables (size at byte 132, L table at 140, M table at 148) and, from the L table,
    // every folder's directory.
    void MapTree(const uint8_t* descriptor, const std::string& tree, bool joliet) {
        const uint32_t size = Little32(descriptor + 132);
        if (size == 0 || size > kLargestPathTable) return;
        const int64_t tableBlocks = BlocksOf(size);
        const uint32_t little = Little32(descriptor + 140);
        Add(little, tableBlocks, "the L path table of " + tree);
        // The M table's own address is stored high byte first, unlike the L table's.
        Add(Big32(descriptor + 148), tableBlocks, "the M path table of " + tree);
        std::vector<uint8_t> table(static_cast<size_t>(tableBlocks * kBlock));
        // Both tables are already listed by now, so an unreadable L table costs only the names of
        // the directories.
        if (!Read(little, tableBlocks, table.data())) return;
        std::vector<std::string> paths;
        for (size_t at = 0; at + 8 <= size;) {
            const size_t length = table[at];
            // A record is 8 fixed bytes and its name. An empty name or one running past the table
            // means damage, and nothing after it can be located.
            if (length == 0 || at + 8 + length > size) break;
            const uint32_t extent = Little32(&table[at + 2]);
            const size_t parent = Little16(&table[at + 6]);
            std::string path = "/";
            if (!paths.empty()) {
                // Parents are numbered from 1 in record order, and the format puts them before
                // their children. Record 1 is the root "/"; "a" with parent 1 becomes "/a", and if
                // that is record 2, "b" with parent 2 becomes "/a/b". A number out of range falls
                // back to the root.
                const std::string& above = parent >= 1 && parent <= paths.size() ? paths[parent - 1] : paths[0];
                path = (above == "/" ? "" : above) + "/" + NameInTree(&table[at + 8], length, joliet);
            }
            paths.push_back(path);
            Add(extent, DirectoryBlocks(extent), "the directory of " + path + " in " + tree);
            // Records start at even offsets, so an odd name is followed by a padding byte: the
            // root's one-byte name makes 8 + 1 + 1 = 10.
            at += 8 + length + (length & 1);
        }
    }

    // A directory's length is that of its first record, ".", at byte 10.
    int64_t DirectoryBlocks(uint32_t extent) {
        // A directory record has 33 fixed bytes and at least one of name, so a first byte below 34
        // is no valid length. The directory then still counts as one block, which keeps it in the
        // list.
        uint8_t block[kBlock];
        if (!Read(extent, 1, block) || block[0] < 34) return 1;
        return std::max<int64_t>(1, BlocksOf(Little32(block + 10)));
    }

    // The catalog's initial entry (at byte 32) gives the boot image's first block at byte 8.
    void MapBoot(uint32_t catalog) {
        Add(catalog, 1, "the boot catalog");
        uint8_t block[kBlock];
        if (!Read(catalog, 1, block)) return;
        Add(Little32(block + 32 + 8), BlocksOf(bootImageBytes_), "the boot image");
    }

    DiscBlocks& disc_;
    const std::vector<uint8_t>& recorded_;
    uint64_t bootImageBytes_;
    std::vector<DiscStructure> structures_;
};

}  // namespace

std::vector<DiscStructure> MapDiscStructures(DiscBlocks& disc, const std::vector<uint8_t>& recordedDescriptors,
                                             uint64_t bootImageBytes) {
    return StructureMap(disc, recordedDescriptors, bootImageBytes).Map();
}
