#include "shell/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "com/task_memory.h"
#include "platform/diagnostics.h"
#include "shell/containing_folders.h"
#include "shell/ntfs_name_order.h"
#include "shell/path_text.h"
#include "shell/skipped_entries.h"
#include "shell/storage_errors.h"
#include "text/utf.h"

namespace {

bool IsAncestor(const FolderIdentity& identity, const std::vector<FolderIdentity>& ancestors) {
    return std::find(ancestors.begin(), ancestors.end(), identity) != ancestors.end();
}

// The status of what the entry stands for: the entry itself, or where its symbolic link leads.
bool ResolveEntry(int folderFd, const std::string& name, EntryStatus* status, std::string* why) {
    int error = ReadEntryStatus(folderFd, name.c_str(), false, status);
    if (error == 0 && status->kind == EntryKind::SymbolicLink) {
        error = ReadEntryStatus(folderFd, name.c_str(), true, status);
        if (error == ENOENT) {
            *why = "symbolic link leads nowhere";
            return false;
        }
    }
    if (error != 0) {
        *why = ErrnoText(error);
        return false;
    }
    return true;
}

// Whether the process may read the entry: a file's bytes, a folder's listing. The mode bits answer
// for most entries; the system is asked only where they say no (an access control list or a
// privilege may still allow it). A list that denies what the mode bits allow shows when the file is
// opened for the disc, which then fails naming it.
bool MayRead(int folderFd, const std::string& name, const EntryStatus& status, std::string* why) {
    if (status.modePermitsReading) return true;
    int wanted = status.kind == EntryKind::Folder ? (R_OK | X_OK) : R_OK;
    if (faccessat(folderFd, name.c_str(), wanted, AT_EACCESS) == 0) return true;
    *why = ErrnoText(errno);
    return false;
}

// A folder entry that is the listed folder or one above it, on the file system or in the walk, would
// take the walk round in a loop or up into the whole file system (a link to "/").
bool LeadsBackUp(int folderFd, const FolderIdentity& identity, const std::vector<FolderIdentity>& ancestors,
                 std::vector<FolderIdentity>* containing) {
    if (IsAncestor(identity, ancestors)) return true;
    if (containing->empty()) *containing = ContainingFolders(folderFd);
    return IsAncestor(identity, *containing);
}

// Whether the entry can go onto a disc; `why` says why not.
bool AcceptEntry(int folderFd, const std::string& name, const std::vector<FolderIdentity>& ancestors,
                 std::vector<FolderIdentity>* containing, std::u16string* wideName, EntryStatus* status,
                 std::string* why) {
    bool valid = false;
    *wideName = Utf8ToUtf16(name.data(), name.size(), &valid);
    if (!valid) {
        // A lone surrogate in front: no chosen name can hold one, so no name filter passes the
        // record by mistaking its mangled name for another.
        wideName->insert(wideName->begin(), u'\xDCFF');
        *why = "name is not valid UTF-8";
        return false;
    }
    if (!ResolveEntry(folderFd, name, status, why)) return false;
    EntryKind kind = status->kind;
    if (kind != EntryKind::File && kind != EntryKind::Folder) {
        *why = std::string("not a file or folder but ") + DescribeKind(kind);
        return false;
    }
    if (kind == EntryKind::Folder && LeadsBackUp(folderFd, status->identity, ancestors, containing)) {
        *why = "leads back to a folder that contains it";
        return false;
    }
    return MayRead(folderFd, name, *status, why);
}

// Names in NTFS order; the block of names is then rebuilt in that order, so that a walk over the
// listing reads memory front to back.
void SortByName(FolderListing* listing) {
    std::sort(listing->entries.begin(), listing->entries.end(), [listing](const FolderEntry& a, const FolderEntry& b) {
        return PrecedesInNtfsOrder(listing->ViewOf(a), listing->ViewOf(b));
    });
    std::u16string sorted;
    sorted.reserve(listing->names.size() + kTaskMemoryReadAhead);
    for (FolderEntry& entry : listing->entries) {
        const uint32_t offset = static_cast<uint32_t>(sorted.size());
        sorted.append(listing->ViewOf(entry));
        sorted.push_back(u'\0');
        entry.nameOffset = offset;
    }
    sorted.append(kTaskMemoryReadAhead, u'\0');
    listing->names.swap(sorted);
}

}  // namespace

HRESULT ListFolder(const std::string& path, const std::vector<FolderIdentity>& ancestors, FolderListing* listing) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = fd < 0 ? nullptr : fdopendir(fd);
    if (folder == nullptr) {
        int error = errno;
        if (fd >= 0) close(fd);
        ReportDiagnostic(PrintableName(path), "cannot list folder: " + ErrnoText(error));
        return StorageErrorFromErrno(error);
    }
    listing->names.clear();
    listing->entries.clear();
    std::vector<FolderIdentity> containing;  // read when the first folder entry asks
    std::u16string wideName;
    errno = 0;
    while (const struct dirent* found = readdir(folder)) {
        std::string name = found->d_name;
        if (name == "." || name == "..") {
            errno = 0;
            continue;
        }
        FolderEntry entry;
        EntryStatus status;
        std::string why;
        if (AcceptEntry(fd, name, ancestors, &containing, &wideName, &status, &why)) {
            entry.type = status.kind == EntryKind::Folder ? STGTY_STORAGE : STGTY_STREAM;
            entry.size = status.size;
            entry.modified = status.modified;
            entry.created = status.created;
            entry.accessed = status.accessed;
            entry.facts = status.facts;
        } else {
            entry.type = STGTY_SKIPPED;
            entry.skipped = RegisterSkippedEntry(JoinPath(path, name), why);
        }
        entry.nameOffset = static_cast<uint32_t>(listing->names.size());
        entry.nameLength = static_cast<uint32_t>(wideName.size());
        listing->names.append(wideName);
        listing->names.push_back(u'\0');
        listing->entries.push_back(entry);
        errno = 0;
    }
    int error = errno;
    closedir(folder);
    if (error != 0) {
        ReportDiagnostic(PrintableName(path), "cannot list folder: " + ErrnoText(error));
        return StorageErrorFromErrno(error);
    }
    SortByName(listing);
    return S_OK;
}
