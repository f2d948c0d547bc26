// The one place where errno values become Win32 error codes, for files and devices alike. The codes
// are those Windows gives for the same situation, so the system texts and exit codes read as there.
#include "files/win32_errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "files/file_handle.h"

DWORD Win32ErrorFromErrno(int error) {
    switch (error) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case EACCES:
        case EPERM:
        case EISDIR: return ERROR_ACCESS_DENIED;  // a folder opened as a file is refused so there
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EROFS: return ERROR_WRITE_PROTECT;
        case ENODEV: return ERROR_BAD_UNIT;
        case ENOMEDIUM: return ERROR_NOT_READY;
        case EMEDIUMTYPE: return ERROR_UNRECOGNIZED_MEDIA;
        case ENXIO: return ERROR_DEVICE_NOT_CONNECTED;
        case EIO: return ERROR_IO_DEVICE;
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        case EBUSY: return ERROR_BUSY;
        case ENOTSUP: return ERROR_NOT_SUPPORTED;
        case ENOSYS:
        case ENOTTY:
        case ESPIPE: return ERROR_INVALID_FUNCTION;  // the operation means nothing for this handle
        case EEXIST: return ERROR_FILE_EXISTS;
        case EINVAL:
        case EFAULT: return ERROR_INVALID_PARAMETER;
        case EPIPE: return ERROR_BROKEN_PIPE;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ERROR_DISK_FULL;  // what a user over quota or a file-size limit sees there
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
        case ETIMEDOUT: return ERROR_NOT_READY;
        default: return ERROR_GEN_FAILURE;
    }
}

namespace {

// The folder that would hold the path's last component ("." for a bare name).
std::string ParentFolder(const std::string& path) {
    size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return "/";
    size_t slash = path.rfind('/', end);
    if (slash == std::string::npos) return ".";
    size_t parentEnd = path.find_last_not_of('/', slash);
    return parentEnd == std::string::npos ? "/" : path.substr(0, parentEnd + 1);
}

bool IsFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

DWORD Win32ErrorForPath(int error, const char* path) {
    if (error != ENOENT) return Win32ErrorFromErrno(error);
    if (path == nullptr || *path == '\0') return ERROR_PATH_NOT_FOUND;
    return IsFolder(ParentFolder(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}
