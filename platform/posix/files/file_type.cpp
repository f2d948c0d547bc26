// GetFileType from the status of the handle's descriptor. Regular files and block devices are disks
// (their bytes can be read whole and their size is known); FIFOs and sockets are pipes.
#include <sys/stat.h>

#include <cerrno>

#include "files/file_handle.h"

DWORD GetFileType(HANDLE file) {
    FileHandle* handle = AsFileHandle(file);
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    struct stat status;
    if (fstat(handle->fd, &status) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(status.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}
