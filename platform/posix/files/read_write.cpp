// ReadFile and WriteFile on file HANDLEs (ordinary files and raw drives), synchronous only.
#include <unistd.h>

#include <cerrno>

#include "files/file_handle.h"

namespace {

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

void Report(LPDWORD count, DWORD value) {
    if (count) *count = value;
}

}  // namespace

// Reads until the request is met or the end is reached, as Windows does for files. An error after
// some bytes came in answers those bytes; the error comes back on the next call, so no data read is
// lost (a floppy with a bad sector keeps everything before it).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
    Report(read, 0);
    FileHandle* handle = AsFileHandle(file);
    if (handle == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (overlapped != nullptr || (buffer == nullptr && toRead > 0)) return Fail(ERROR_INVALID_PARAMETER);
    auto* bytes = static_cast<char*>(buffer);
    DWORD done = 0;
    while (done < toRead) {
        ssize_t n = ::read(handle->fd, bytes + done, toRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && done == 0) return Fail(Win32ErrorFromErrno(errno));
        if (n <= 0) break;
        done += static_cast<DWORD>(n);
    }
    Report(read, done);
    return TRUE;
}

// Writes everything; a short write is continued, and a full disk is ERROR_DISK_FULL with the count
// of what did get written.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
    Report(written, 0);
    FileHandle* handle = AsFileHandle(file);
    if (handle == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (overlapped != nullptr || (buffer == nullptr && toWrite > 0)) return Fail(ERROR_INVALID_PARAMETER);
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t n = ::write(handle->fd, bytes + done, toWrite - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Report(written, done);
            return Fail(Win32ErrorFromErrno(errno));
        }
        // A write that takes nothing and reports no error would loop for ever: the medium is full.
        if (n == 0) {
            Report(written, done);
            return Fail(ERROR_DISK_FULL);
        }
        done += static_cast<DWORD>(n);
    }
    Report(written, done);
    return TRUE;
}
