// Following the plain ISO 9660 tree through the image as its blocks go by. The directories of that
// tree come before any file's bytes, each after the folder that holds it, so every folder's records
// are met by starting at the primary descriptor's root and noting each subfolder's extent as its
// record passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

// ECMA-119 facts about directory records that the followers of the tree read.
namespace iso9660_record {
constexpr uint64_t kBlockBytes = 2048;
// A record: its length at 0, the extent's block (little-endian) at 2, its size (little-endian) at
// 10, flags at 25, the identifier's length at 32 and the identifier at 33.
constexpr size_t kExtentAt = 2;
constexpr size_t kSizeAt = 10;
constexpr size_t kFlagsAt = 25;
constexpr uint8_t kDirectoryFlag = 2;
constexpr uint8_t kMultiExtentFlag = 0x80;
constexpr size_t kIdentifierLengthAt = 32;
constexpr size_t kIdentifierAt = 33;

uint32_t Little32(const uint8_t* at);
inline uint32_t Extent(const uint8_t* record) { return Little32(record + kExtentAt); }
inline uint32_t Size(const uint8_t* record) { return Little32(record + kSizeAt); }
inline bool IsDirectory(const uint8_t* record) { return (record[kFlagsAt] & kDirectoryFlag) != 0; }
}  // namespace iso9660_record

class Iso9660TreeWalk {
public:
    // Called for each record of a folder of the tree but "." and "..", with the folder's path of
    // identifiers ("" for the root, "/T/SUB"); the record may be changed in place.
    using Visit = std::function<void(const std::string& folder, uint8_t* record)>;

    // Passes the whole blocks of `buffer`, which holds the image's bytes from `offset` on (a multiple
    // of the block size); reads must come in order.
    void Pass(uint64_t offset, uint8_t* buffer, size_t count, const Visit& visit);

private:
    struct Folder {
        std::string path;
        uint64_t blocks;
    };
    const Folder* FolderAt(uint64_t block) const;
    void PassFolderBlock(const Folder& folder, uint8_t* block, const Visit& visit);

    std::map<uint64_t, Folder> folders_;  // by the first block of their extent
};
