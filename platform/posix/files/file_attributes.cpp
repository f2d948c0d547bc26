// GetFileAttributesA from the file's status.
#include "files/file_attributes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files/win32_errors.h"

namespace {

// Trailing slashes are skipped first, so "/a/.b/" is judged by ".b"; "/" and an empty path leave
// an empty name and answer false.
bool IsDotName(const char* path) {
    size_t length = strlen(path);
    while (length > 1 && path[length - 1] == '/') --length;
    size_t start = length;
    while (start > 0 && path[start - 1] != '/') --start;
    const char* name = path + start;
    size_t nameLength = length - start;
    if (nameLength == 0 || name[0] != '.') return false;
    // "." and ".." name folders, not hidden entries.
    return !(nameLength == 1 || (nameLength == 2 && name[1] == '.'));
}

}  // namespace

DWORD AttributesFromMode(mode_t mode, const char* path) {
    DWORD attributes = 0;
    // Only a non-folder can become read-only: a folder without owner write permission still
    // reports just the directory bit.
    if (S_ISDIR(mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!(mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (IsDotName(path)) attributes |= FILE_ATTRIBUTE_HIDDEN;
    // NORMAL is valid only alone: mode 0644 on "a.txt" gives it, while 0444 on ".a" gives READONLY
    // | HIDDEN.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetFileAttributesA(LPCSTR path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat status;
    // stat follows links, so the mode is the target's while the hidden bit comes from the link's
    // own name.
    if (*path == '\0' || stat(path, &status) != 0) {
        SetLastError(*path == '\0' ? ERROR_PATH_NOT_FOUND : Win32ErrorForPath(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesFromMode(status.st_mode, path);
}
