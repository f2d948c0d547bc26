// One pass over a folder: the entries a folder storage shows, in NTFS order.
//
// Shown are files and folders, a symbolic link as what it leads to. Skipped, as records that say
// why (see platform/skipped_entries.h), are: names that are not valid UTF-8 (a wide name could only
// mangle them), FIFOs, sockets and devices (reading them could block or never end), entries the
// process may not read, links that lead nowhere, and folders that are the listed folder or one above
// it in the walk (a link such as "up -> .." would otherwise make the walk endless).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/skipped_entries.h"
#include "shell/entry_status.h"

// A folder of a hundred thousand entries staged whole has its listing walked from end to end, and
// searched once for each entry chosen from it: the records are small, hold what an enumerated
// STATSTG tells as it tells it, and their names lie side by side in one block.
struct FolderEntry {
    uint32_t nameOffset = 0;  // in FolderListing::names, where the name ends with a zero unit
    uint32_t nameLength = 0;
    DWORD type = STGTY_STREAM;  // STGTY_STREAM or STGTY_STORAGE, or STGTY_SKIPPED for an entry that cannot
    DWORD skipped = 0;          // go onto a disc, with its token of the reason here
    ULONGLONG size = 0;
    FILETIME modified{};
    FILETIME created{};
    FILETIME accessed{};
    ListedFileFacts facts;  // of a file
};

struct FolderListing {
    // Followed by kTaskMemoryReadAhead zero units, so that every name can be read as TaskMemoryCopy reads it.
    std::u16string names;
    std::vector<FolderEntry> entries;

    const char16_t* NameOf(const FolderEntry& entry) const { return names.data() + entry.nameOffset; }
    std::u16string_view ViewOf(const FolderEntry& entry) const { return {NameOf(entry), entry.nameLength}; }
};

// `ancestors` holds the identities of the listed folder and of every folder above it in the walk.
HRESULT ListFolder(const std::string& path, const std::vector<FolderIdentity>& ancestors, FolderListing* listing);
