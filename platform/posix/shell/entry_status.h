// What the file system says about one folder entry, in the terms a STATSTG record needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <objbase.h>

#include "platform/folder_seek.h"

// A folder as the file system identifies it; two paths to one folder give the same identity.
struct FolderIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FolderIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

enum class EntryKind { File, Folder, SymbolicLink, Fifo, Device, Socket };

struct EntryStatus {
    EntryKind kind = EntryKind::File;
    ULONGLONG size = 0;
    FILETIME modified{};
    FILETIME created{};  // birth time where the file system keeps one, else the modification time
    FILETIME accessed{};
    FolderIdentity identity;
    // Whether the mode bits alone let this process read the entry: a file's bytes, a folder's
    // listing. Only a "no" needs asking the system, whose access control lists may still say yes.
    bool modePermitsReading = false;
    // The same look in full, for a file's reader (its size is `size`).
    ListedFileFacts facts;
};

// Reads the status of `name` in the open folder `folderFd` (of a path when `name` is absolute, of
// the open file `folderFd` itself when `name` is empty);
// `follow` decides whether a symbolic link is described or the entry it leads to. Answers 0 or errno.
int ReadEntryStatus(int folderFd, const char* name, bool follow, EntryStatus* status);

// The words a diagnostic uses for an entry that is neither file nor folder.
const char* DescribeKind(EntryKind kind);

// A STATSTG for an element; the name goes to task memory unless STATFLAG_NONAME is given.
// Answers STG_E_INSUFFICIENTMEMORY (and leaves no name behind) when the name cannot be copied.
HRESULT FillStatStg(std::u16string_view name, const EntryStatus& status, DWORD statFlags, DWORD mode,
                    STATSTG* stat);
