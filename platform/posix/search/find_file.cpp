// Directory search: FindFirstFileA reads the pattern's folder once, keeps the matching entries in
// the file system's name order, and FindNextFileA hands them out one by one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <windows.h>

#include "files/file_handle.h"
#include "platform/diagnostics.h"
#include "search/find_data.h"
#include "search/wildcard_match.h"
#include "shell/ntfs_name_order.h"
#include "text/utf.h"

namespace {

// A search is a snapshot: the entries are described when it opens, and later changes in the folder
// don't show. The index next names the entry FindNextFileA gives out next.
struct DirectorySearch {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

std::mutex searchesMutex;
// The searches opened and not yet closed. The handle is the search's address, and this set decides
// whether a handle is valid.
std::unordered_set<DirectorySearch*> liveSearches;

HANDLE OpenSearch(std::vector<WIN32_FIND_DATAA> entries) {
    auto* search = new DirectorySearch;
    search->entries = std::move(entries);
    std::lock_guard<std::mutex> lock(searchesMutex);
    liveSearches.insert(search);
    return search;
}

// The handle is only compared as an address, not dereferenced, so null or INVALID_HANDLE_VALUE is
// simply not found.
DirectorySearch* FindSearch(HANDLE handle) {
    std::lock_guard<std::mutex> lock(searchesMutex);
    auto found = liveSearches.find(static_cast<DirectorySearch*>(handle));
    return found == liveSearches.end() ? nullptr : *found;
}

struct SplitPattern {
    std::string folder;  // as given; "" for the current folder
    std::string mask;    // the last component
};

SplitPattern Split(const std::string& pattern) {
    size_t slash = pattern.rfind('/');
    if (slash == std::string::npos) return {"", pattern};
    return {pattern.substr(0, slash + 1), pattern.substr(slash + 1)};
}

std::string FolderForSystem(const std::string& folder) { return folder.empty() ? "." : folder; }

bool FolderExists(const std::string& folder) {
    struct stat info;
    return stat(FolderForSystem(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing name in an existing folder and a missing folder share an errno, so the folder is
// looked at again to tell them apart.
DWORD MissingEntryError(const std::string& folder, int error) {
    if (error != ENOENT && error != ENOTDIR) return Win32ErrorFromErrno(error);
    return FolderExists(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

// The platform's root folder has no "." and ".." entries.
bool ListsDotEntries(const std::string& folder) {
    // A folder made only of separators is the root. The empty string has no other character
    // either, but means the current folder, hence the second test.
    return folder.find_first_not_of('/') != std::string::npos || folder.empty();
}

bool ReadMatchingNames(const std::string& folder, const std::string& mask, std::vector<std::string>* names) {
    DIR* directory = opendir(FolderForSystem(folder).c_str());
    if (directory == nullptr) {
        int error = errno;
        // Here it is the folder itself that is missing, so ENOENT must not become
        // ERROR_FILE_NOT_FOUND as Win32ErrorFromErrno would have it.
        SetLastError(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(error));
        return false;
    }
    while (struct dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (IsDotEntry(name) && !ListsDotEntries(folder)) continue;
        if (MatchesWildcard(mask, name)) names->push_back(name);
    }
    closedir(directory);
    return true;
}

// The same order as the folder storage's listing: "." and ".." first, then the file system's. Each
// name is made wide once, not at every comparison: a wildcard may match a hundred thousand names.
void SortAsFileSystem(std::vector<std::string>* names) {
    struct Keyed {
        bool dot;
        std::u16string wide;
        std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names->size());
    for (std::string& name : *names) {
        bool dot = IsDotEntry(name);
        // Converted before the next line moves the name away.
        std::u16string wide = Utf8ToUtf16(name.data(), name.size());
        keyed.push_back({dot, std::move(wide), std::move(name)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.dot != b.dot) return a.dot;
        if (PrecedesInNtfsOrder(a.wide, b.wide)) return true;
        // Neither name precedes the other if this test fails too, and only then do the bytes
        // decide.
        if (PrecedesInNtfsOrder(b.wide, a.wide)) return false;
        return a.name < b.name;  // names that are not UTF-8 can read alike; their bytes still differ
    });
    for (size_t i = 0; i < keyed.size(); ++i) (*names)[i] = std::move(keyed[i].name);
}

// Describes each name; what cannot be described whole is reported and left out. The names are
// looked up in the folder held open, not walked to from the root each time.
std::vector<WIN32_FIND_DATAA> DescribeAll(const std::string& folder, const std::vector<std::string>& names) {
    std::vector<WIN32_FIND_DATAA> entries;
    entries.reserve(names.size());
    // O_PATH is enough for looking names up and needs no read permission on the folder. If the
    // open fails, the loop falls back to full paths.
    int folderFd = open(FolderForSystem(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& name : names) {
        std::string path = folder + name;
        if (!NameFitsFindData(name)) {
            ReportDiagnostic(path, "name too long for a directory search; skipped");
            continue;
        }
        WIN32_FIND_DATAA data;
        int error = folderFd >= 0 ? DescribeEntry(folderFd, name, name, &data)
                                  : DescribeEntry(AT_FDCWD, FolderForSystem(folder) + "/" + name, name, &data);
        if (error == 0)
            entries.push_back(data);
        else if (error != ENOENT)  // an entry removed since the folder was read is simply gone
            ReportDiagnostic(path, ErrnoText(error));
    }
    if (folderFd >= 0) close(folderFd);
    return entries;
}

HANDLE FindOneEntry(const SplitPattern& split, const std::string& pattern, WIN32_FIND_DATAA* data) {
    // Must come before DescribeEntry, which copies the whole name into cFileName without checking
    // its length.
    if (!NameFitsFindData(split.mask)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    // Filled locally, so the caller's data stays untouched when the lookup fails.
    WIN32_FIND_DATAA entry;
    int error = DescribeEntry(AT_FDCWD, pattern, split.mask, &entry);
    if (error != 0) {
        SetLastError(MissingEntryError(split.folder, error));
        return INVALID_HANDLE_VALUE;
    }
    *data = entry;
    std::vector<WIN32_FIND_DATAA> entries{entry};
    HANDLE search = OpenSearch(entries);
    // The first entry has already gone to the caller, so FindNextFileA must start at index 1; here
    // that ends the search at once.
    FindSearch(search)->next = 1;
    return search;
}

HANDLE FindMatchingEntries(const SplitPattern& split, WIN32_FIND_DATAA* data) {
    std::vector<std::string> names;
    if (!ReadMatchingNames(split.folder, split.mask, &names)) return INVALID_HANDLE_VALUE;
    SortAsFileSystem(&names);
    std::vector<WIN32_FIND_DATAA> entries = DescribeAll(split.folder, names);
    // Reached when nothing matched, and also when every match vanished or could not be described.
    if (entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = entries[0];
    HANDLE search = OpenSearch(std::move(entries));
    FindSearch(search)->next = 1;
    return search;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (pattern == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    SplitPattern split = Split(pattern);
    // A pattern that is empty or ends in a separator, such as "/a/b/", names no entry.
    if (split.mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Without a wildcard the folder is not read: the entry is looked up directly and reported
    // under the name as the caller spelled it.
    if (!HasWildcard(split.mask)) return FindOneEntry(split, pattern, data);
    return FindMatchingEntries(split, data);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    DirectorySearch* search = FindSearch(handle);
    if (search == nullptr || data == nullptr) {
        SetLastError(search == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The index stays at the end, so further calls keep answering ERROR_NO_MORE_FILES.
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    DirectorySearch* search;
    {
        std::lock_guard<std::mutex> lock(searchesMutex);
        auto found = liveSearches.find(static_cast<DirectorySearch*>(handle));
        if (found == liveSearches.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        search = *found;
        // Erased before the delete, since FindSearch would hand out a freed search that was still
        // in the set.
        liveSearches.erase(found);
    }
    delete search;
    return TRUE;
}
