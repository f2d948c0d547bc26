// File HANDLEs: a registry of live descriptor holders, so that a stale, closed or foreign HANDLE is
// recognised and refused instead of being used as a descriptor.
#include "files/file_handle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_set>

namespace {

std::mutex registryMutex;

std::unordered_set<FileHandle*>& LiveHandles() {
    static std::unordered_set<FileHandle*> handles;
    return handles;
}

// Removes the handle from the registry; true when it was live.
bool Unregister(FileHandle* handle) {
    std::lock_guard<std::mutex> lock(registryMutex);
    return LiveHandles().erase(handle) == 1;
}

}  // namespace

HANDLE MakeFileHandle(int fd, DWORD access, DWORD share) {
    auto* handle = new FileHandle;
    handle->fd = fd;
    handle->access = access;
    handle->share = share;
    std::lock_guard<std::mutex> lock(registryMutex);
    LiveHandles().insert(handle);
    return handle;
}

FileHandle* AsFileHandle(HANDLE handle) {
    auto* candidate = static_cast<FileHandle*>(handle);
    std::lock_guard<std::mutex> lock(registryMutex);
    return LiveHandles().count(candidate) ? candidate : nullptr;
}

BOOL CloseHandle(HANDLE object) {
    auto* handle = static_cast<FileHandle*>(object);
    if (!Unregister(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The descriptor is gone after close() whatever it answers (Linux never retries it), so the
    // handle goes too; a delayed write error still reaches the caller.
    int result = close(handle->fd);
    int error = errno;
    delete handle;
    if (result != 0 && error != EINTR) {
        SetLastError(Win32ErrorFromErrno(error));
        return FALSE;
    }
    return TRUE;
}

namespace {

// Two opens of one file conflict when either wants what the other does not share.
bool Conflicts(const FileHandle& open, DWORD access, DWORD share) {
    auto denies = [](DWORD wanted, DWORD shared) {
        return ((wanted & GENERIC_READ) && !(shared & FILE_SHARE_READ)) ||
               ((wanted & GENERIC_WRITE) && !(shared & FILE_SHARE_WRITE));
    };
    return denies(access, open.share) || denies(open.access, share);
}

}  // namespace

bool SharingAllows(unsigned long long device, unsigned long long inode, DWORD access, DWORD share) {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (FileHandle* open : LiveHandles()) {
        struct stat status;
        if (fstat(open->fd, &status) != 0) continue;
        if (status.st_dev == device && status.st_ino == inode && Conflicts(*open, access, share)) return false;
    }
    return true;
}
