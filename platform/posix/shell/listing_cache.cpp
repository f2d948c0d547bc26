/*
 * Keeps one folder listing for the whole process and hands it out again while the folder's
 * version, read through statx, stays the same. ListFolderOrReuse compares versions and otherwise
 * lists afresh, possibly replacing what is kept; ForgetFolderListings empties the slot. cacheMutex
 * guards the slot but is not held while a folder is listed, so a slow folder does not hold up
 * other threads.
 */
#include "shell/listing_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <mutex>

#include "platform/folder_listings.h"

namespace {

// What tells whether a folder changed since it was listed.
struct FolderVersion {
    struct statx_timestamp modified{}, changed{};
    uint64_t device = 0, inode = 0;
    bool operator==(const FolderVersion& other) const {
        return device == other.device && inode == other.inode && Same(modified, other.modified) &&
               Same(changed, other.changed);
    }
    static bool Same(const struct statx_timestamp& a, const struct statx_timestamp& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
};

struct CachedListing {
    std::string path;
    std::vector<FolderIdentity> ancestors;
    FolderVersion version;
    bool settled = false;  // the folder's times were well before the listing
    SharedListing entries;
};

std::mutex cacheMutex;
CachedListing cache;

bool ReadVersion(const std::string& path, FolderVersion* version) {
    struct statx info;
    if (statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &info) != 0) return false;
    version->modified = info.stx_mtime;
    version->changed = info.stx_ctime;
    // Major 8 and minor 1 give 0x800000001, so different pairs never share a value.
    version->device = (uint64_t(info.stx_dev_major) << 32) | info.stx_dev_minor;
    version->inode = info.stx_ino;
    return true;
}

// Works in whole seconds: with the latest change at 100, a listing at 101 is not settled and one
// at 102 is.
bool SettledBefore(const FolderVersion& version, const struct timespec& listedAt) {
    int64_t latest = version.modified.tv_sec > version.changed.tv_sec ? version.modified.tv_sec : version.changed.tv_sec;
    return latest + 1 < listedAt.tv_sec;
}

}  // namespace

HRESULT ListFolderOrReuse(const std::string& path, const std::vector<FolderIdentity>& ancestors,
                          SharedListing* listing) {
    FolderVersion version;
    // Read before the listing, so that a change made meanwhile leaves the kept version behind the
    // folder's and the next call lists again.
    bool versioned = ReadVersion(path, &version);
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        if (versioned && cache.settled && cache.path == path && cache.ancestors == ancestors &&
            cache.version == version) {
            *listing = cache.entries;
            return S_OK;
        }
    }
    struct timespec listedAt;
    clock_gettime(CLOCK_REALTIME, &listedAt);
    auto entries = std::make_shared<FolderListing>();
    HRESULT hr = ListFolder(path, ancestors, entries.get());
    if (FAILED(hr)) return hr;
    *listing = entries;
    // ancestors includes the listed folder itself, so a size of 1 means no folder above it.
    if (!versioned || ancestors.size() != 1) return hr;
    std::lock_guard<std::mutex> lock(cacheMutex);
    cache = CachedListing{path, ancestors, version, SettledBefore(version, listedAt), entries};
    return hr;
}

void ForgetFolderListings() {
    // Declared outside the lock's scope, so the old listing is released after the mutex is.
    CachedListing forgotten;
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        std::swap(forgotten, cache);
    }
}
