// GetCurrentDirectoryA: the length written, or the size needed (terminator included) when the
// buffer is too small; the buffer is then left alone.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "files/file_handle.h"

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    char* current = getcwd(nullptr, 0);
    if (current == nullptr) {
        SetLastError(Win32ErrorFromErrno(errno));
        return 0;
    }
    size_t length = strlen(current);
    DWORD result;
    if (buffer != nullptr && length < size) {
        memcpy(buffer, current, length + 1);
        result = static_cast<DWORD>(length);
    } else {
        result = static_cast<DWORD>(length + 1);
    }
    free(current);
    return result;
}
