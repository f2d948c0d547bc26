// GetModuleFileNameA: the running executable's path, as the environment in use tells it. A path that
// does not fit the buffer is refused rather than cut into the name of some other file.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "files/file_handle.h"
#include "platform/environment.h"

bool Environment::ExecutablePath(std::string* path) {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            SetLastError(Win32ErrorFromErrno(errno));
            return false;
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            path->assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module != nullptr) {  // only the program's own module exists here
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::string path;
    if (!CurrentEnvironment().ExecutablePath(&path)) return 0;
    if (buffer == nullptr || path.size() >= size) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
