// SetFilePointer and GetFileSize: 64-bit positions split in a low and a high 32-bit part.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "files/file_handle.h"

namespace {

int Whence(DWORD method) {
    switch (method) {
        case FILE_BEGIN: return SEEK_SET;
        case FILE_CURRENT: return SEEK_CUR;
        case FILE_END: return SEEK_END;
        default: return -1;
    }
}

DWORD FailPointer(DWORD error) {
    SetLastError(error);
    return INVALID_SET_FILE_POINTER;
}

// Without a high part the distance is a signed 32-bit value; with it, the two make one 64-bit value.
int64_t Distance(LONG distance, const LONG* distanceHigh) {
    if (distanceHigh == nullptr) return distance;
    uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                    static_cast<uint32_t>(distance);
    return static_cast<int64_t>(bits);
}

// The position a move starts from, or -1 with errno set (a pipe has none).
int64_t Base(int fd, int whence) {
    if (whence == SEEK_SET) return 0;
    off_t here = lseek(fd, 0, SEEK_CUR);
    if (whence == SEEK_CUR || here < 0) return here;
    off_t end = lseek(fd, 0, SEEK_END);
    lseek(fd, here, SEEK_SET);
    return end;
}

}  // namespace

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    FileHandle* handle = AsFileHandle(file);
    if (handle == nullptr) return FailPointer(ERROR_INVALID_HANDLE);
    int whence = Whence(method);
    if (whence < 0) return FailPointer(ERROR_INVALID_PARAMETER);
    int64_t base = Base(handle->fd, whence);
    if (base < 0) return FailPointer(Win32ErrorFromErrno(errno));
    int64_t move = Distance(distance, distanceHigh);
    if (move < 0 && base < -move) return FailPointer(ERROR_NEGATIVE_SEEK);
    if (move > 0 && base > INT64_MAX - move) return FailPointer(ERROR_INVALID_PARAMETER);
    int64_t target = base + move;
    // A caller that gave no high part cannot receive a position beyond 32 bits.
    if (distanceHigh == nullptr && target > 0xFFFFFFFELL) return FailPointer(ERROR_INVALID_PARAMETER);
    off_t position = lseek(handle->fd, static_cast<off_t>(target), SEEK_SET);
    if (position < 0) return FailPointer(Win32ErrorFromErrno(errno));
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    // A low part of 0xFFFFFFFF is a valid position; the cleared error tells it from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

namespace {

// A block device has no size in its status; its end is found by seeking.
int64_t SizeOf(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return -1;
    if (!S_ISBLK(status.st_mode)) return status.st_size;
    off_t here = lseek(fd, 0, SEEK_CUR);
    off_t end = lseek(fd, 0, SEEK_END);
    lseek(fd, here, SEEK_SET);
    return end;
}

}  // namespace

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    FileHandle* handle = AsFileHandle(file);
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    int64_t size = SizeOf(handle->fd);
    if (size < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}
