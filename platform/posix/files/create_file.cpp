// CreateFileA on ordinary paths: Windows access and disposition values become open(2) flags, and
// the outcome is reported as Windows does (ERROR_ALREADY_EXISTS after replacing or reopening a file,
// ERROR_ACCESS_DENIED for a folder). Paths of the form "\\.\x:" are raw drives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_handle.h"
#include "files/win32_errors.h"

namespace {

constexpr char kRawDevicePrefix[] = "\\\\.\\";

bool IsRawDevicePath(LPCSTR path) { return strncmp(path, kRawDevicePrefix, 4) == 0; }

int AccessFlags(DWORD access) {
    bool reads = (access & GENERIC_READ) != 0;
    bool writes = (access & GENERIC_WRITE) != 0;
    if (reads && writes) return O_RDWR;
    return writes ? O_WRONLY : O_RDONLY;
}

// A read-only attribute asked for at creation makes a file without write permission.
mode_t CreationMode(DWORD flagsAndAttributes) {
    return (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Opens the path; *error holds errno on failure (-1 answered). A read-only open of a FIFO would
// wait for a writer, for ever if none comes: it is opened without waiting, and the descriptor then
// blocks as usual (a FIFO nobody writes to reads as empty; GetFileType tells it from a file).
int OpenOnce(LPCSTR path, int flags, mode_t mode, int* error) {
    const bool readOnly = (flags & O_ACCMODE) == O_RDONLY;
    int fd;
    do {
        fd = open(path, flags | O_CLOEXEC | O_NOCTTY | (readOnly ? O_NONBLOCK : 0), mode);
    } while (fd < 0 && errno == EINTR);
    *error = fd < 0 ? errno : 0;
    if (fd >= 0 && readOnly) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// CREATE_ALWAYS and OPEN_ALWAYS must tell whether the file was there before: try to create it
// exclusively, and open the existing one when that fails. A file removed in between is retried.
int OpenOrCreate(LPCSTR path, int accessFlags, int existingFlags, mode_t mode, bool* existed, int* error) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = OpenOnce(path, accessFlags | O_CREAT | O_EXCL, mode, error);
        if (fd >= 0 || *error != EEXIST) {
            *existed = false;
            return fd;
        }
        fd = OpenOnce(path, accessFlags | existingFlags, mode, error);
        if (fd >= 0 || *error != ENOENT) {
            *existed = true;
            return fd;
        }
    }
    return -1;
}

// Windows never hands out a folder as a file.
bool IsFolder(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

int OpenByDisposition(LPCSTR path, DWORD access, DWORD disposition, mode_t mode, bool* existed, int* error) {
    int accessFlags = AccessFlags(access);
    *existed = false;
    switch (disposition) {
        case CREATE_NEW: return OpenOnce(path, accessFlags | O_CREAT | O_EXCL, mode, error);
        case CREATE_ALWAYS: return OpenOrCreate(path, accessFlags, O_TRUNC, mode, existed, error);
        case OPEN_ALWAYS: return OpenOrCreate(path, accessFlags, 0, mode, existed, error);
        case OPEN_EXISTING: return OpenOnce(path, accessFlags, mode, error);
        case TRUNCATE_EXISTING: return OpenOnce(path, accessFlags | O_TRUNC, mode, error);
        default: *error = EINVAL; return -1;
    }
}

// An open that the sharing of a handle already open on the file forbids must fail before it can
// truncate anything: reading a drive image into itself would otherwise empty the source.
bool SharingAllowsPath(LPCSTR path, DWORD access, DWORD share) {
    struct stat status;
    if (stat(path, &status) != 0) return true;
    return SharingAllows(status.st_dev, status.st_ino, access, share);
}

bool IsValidRequest(DWORD access, DWORD disposition) {
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return false;
    // Truncating needs write access, as on Windows.
    return disposition != TRUNCATE_EXISTING || (access & GENERIC_WRITE) != 0;
}

}  // namespace

// Sharing modes hold between the handles of this process, as the platform's sharing rules do.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    if (path == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if (IsRawDevicePath(path)) return OpenRawDrive(path, access, share, disposition);
    if (*path == '\0') return Fail(ERROR_PATH_NOT_FOUND);
    if (!IsValidRequest(access, disposition)) return Fail(ERROR_INVALID_PARAMETER);

    if (!SharingAllowsPath(path, access, share)) return Fail(ERROR_SHARING_VIOLATION);

    bool existed = false;
    int error = 0;
    int fd = OpenByDisposition(path, access, disposition, CreationMode(flagsAndAttributes), &existed, &error);
    if (fd < 0) return Fail(Win32ErrorForPath(error, path));
    if (IsFolder(fd)) {
        close(fd);
        return Fail(ERROR_ACCESS_DENIED);
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return MakeFileHandle(fd, access, share);
}
