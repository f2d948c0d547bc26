// The plain ISO 9660 tree's renamed files (iso9660_twins.h) written into the image on its way to
// the recorder. libisofs gives no way to name an entry differently in that tree than in Rock Ridge,
// whose names it takes from the same records; so the identifier, of the same length, is written
// into the directory record as the record passes (iso9660_tree_walk.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/imapi/iso/iso9660_tree_walk.h"
#include "platform/imapi/iso/libisofs_api.h"

class Iso9660Renaming {
public:
    Iso9660Renaming() = default;

    // Works out the files to rename in the staged tree as `options` lay it out, and tells each
    // on standard error.
    void Plan(IsoImage* image, IsoWriteOpts* options);

    // Renames the records in whole blocks of `buffer`, which holds the image's bytes from `offset`
    // on (a multiple of the block size); reads must come in order.
    void Patch(uint64_t offset, uint8_t* buffer, size_t count);

    // Renames for one folder of the tree, by its path of identifiers ("" for the root, "/T/SUB").
    void Rename(const std::string& folder, const std::string& identifier, const std::string& renamed) {
        renames_[folder][identifier] = renamed;
    }

private:
    std::map<std::string, std::map<std::string, std::string>> renames_;
    Iso9660TreeWalk walk_;
};
