// OpenRawDrive: "\\.\x:" opens the target the device map gives for x, raw and read-only. The handle
// is an ordinary file handle, so ReadFile reads the device (or image) from its first byte, answers
// 0 bytes at its end and maps a device error such as EIO through Win32ErrorFromErrno. A target
// that ends before the size it had when opened fails the read instead (ERROR_HANDLE_EOF).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "devices/drive_paths.h"
#include "files/file_handle.h"
#include "platform/device_map.h"
#include "platform/diagnostics.h"

namespace {

HANDLE FailWith(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// A block device has no size in its status; its end is found by seeking.
long long SizeAtOpen(int fd, const struct stat& info) {
    if (S_ISREG(info.st_mode)) return info.st_size;
    if (!S_ISBLK(info.st_mode)) return -1;
    off_t end = lseek(fd, 0, SEEK_END);
    lseek(fd, 0, SEEK_SET);
    return end;
}

// Opens the target itself; a folder (such as C: on "/") has no raw device to read. A failure is named
// by the target, the path the user's drive letter leads to.
HANDLE OpenTarget(const std::string& target, DWORD share) {
    int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int error = errno;
        ReportDiagnostic(target, "cannot open: " + ErrnoText(error));
        return FailWith(Win32ErrorFromErrno(error));
    }
    struct stat info = {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        ReportDiagnostic(target, "a folder has no raw device");
        return FailWith(ERROR_NOT_SUPPORTED);
    }
    // An image file that an image recorder holds (writing or erasing it) is not read meanwhile.
    if (S_ISREG(info.st_mode) && flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close(fd);
        ReportDiagnostic(target, "in use by an image recorder");
        return FailWith(ERROR_SHARING_VIOLATION);
    }
    HANDLE handle = MakeFileHandle(fd, GENERIC_READ, share);
    FileHandle* file = AsFileHandle(handle);
    file->rawSize = SizeAtOpen(fd, info);
    file->rawName = target;
    return handle;
}

}  // namespace

HANDLE OpenRawDrive(LPCSTR devicePath, DWORD access, DWORD share, DWORD disposition) {
    char letter = 0;
    if (!ParseRawDrivePath(devicePath, &letter)) return FailWith(ERROR_FILE_NOT_FOUND);
    if (access & GENERIC_WRITE) {
        ReportDiagnostic(devicePath, "raw drives open read-only");
        return FailWith(ERROR_ACCESS_DENIED);
    }
    if (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS) return FailWith(ERROR_INVALID_PARAMETER);
    std::string target;
    if (!ResolveDriveLetter(letter, &target)) return FailWith(ERROR_FILE_NOT_FOUND);
    return OpenTarget(target, share);
}
