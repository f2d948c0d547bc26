// ReadFile and WriteFile on file HANDLEs (ordinary files and raw drives), synchronous only.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/file_handle.h"
#include "platform/diagnostics.h"

namespace {

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

void Report(LPDWORD count, DWORD value) {
    if (count) *count = value;
}

// A raw drive whose data ended before the size it had when opened (an image file cut short while
// read) has lost the rest: that is a read failure, named on standard error.
bool EndsEarly(const FileHandle& handle) {
    if (handle.rawSize < 0) return false;
    off_t position = lseek(handle.fd, 0, SEEK_CUR);
    if (position < 0 || position >= handle.rawSize) return false;
    ReportDiagnostic(handle.rawName, "ended after " + std::to_string(position) + " bytes; it had " +
                                         std::to_string(handle.rawSize) + " when opened");
    return true;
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
    if (done == 0 && toRead > 0 && EndsEarly(*handle)) return Fail(ERROR_HANDLE_EOF);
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
