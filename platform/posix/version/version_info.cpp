// The version calls: the block is read from the executable file named, so a test can point them at
// any file holding a block of its choosing.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <windows.h>

#include "files/file_handle.h"
#include "version/version_block.h"

namespace {

// The platform's answer for a file without a version resource.
constexpr DWORD kNoVersionResource = 1813;  // ERROR_RESOURCE_TYPE_NOT_FOUND

// Reads the block's pairs from the file; false with the last error set when there are none.
bool ReadVersionPairs(LPCSTR fileName, std::string* pairs) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    int fd = open(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return false;
    }
    struct stat info;
    bool found = false;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        size_t size = static_cast<size_t>(info.st_size);
        void* image = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (image != MAP_FAILED) {
            found = ExtractVersionPairs(static_cast<const char*>(image), size, pairs);
            munmap(image, size);
        }
    }
    close(fd);
    if (!found) SetLastError(kNoVersionResource);
    return found;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
    if (handle != nullptr) *handle = 0;
    std::string pairs;
    if (!ReadVersionPairs(fileName, &pairs)) return 0;
    return static_cast<DWORD>(sizeof(uint32_t) + pairs.size());
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD length, LPVOID data) {
    if (data == nullptr || length < sizeof(uint32_t)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::string pairs;
    if (!ReadVersionPairs(fileName, &pairs)) return FALSE;
    // A short buffer gets what fits; the size field says how much that is.
    size_t copied = pairs.size();
    if (copied > length - sizeof(uint32_t)) copied = length - sizeof(uint32_t);
    uint32_t size = static_cast<uint32_t>(sizeof(uint32_t) + copied);
    memcpy(data, &size, sizeof size);
    memcpy(static_cast<char*>(data) + sizeof size, pairs.data(), copied);
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    if (block == nullptr || subBlock == nullptr || buffer == nullptr) return FALSE;
    const char* value = nullptr;
    uint32_t valueLength = 0;
    if (!FindVersionValue(block, subBlock, &value, &valueLength)) {
        *buffer = nullptr;
        if (length != nullptr) *length = 0;
        return FALSE;
    }
    *buffer = const_cast<char*>(value);
    if (length != nullptr) *length = valueLength;
    return TRUE;
}
