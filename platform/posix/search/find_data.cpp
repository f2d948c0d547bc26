#include "search/find_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_attributes.h"
#include "time/file_time.h"

namespace {

bool ExamineEntry(int folderFd, const std::string& path, struct statx* info) {
    unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
    if (statx(folderFd, path.c_str(), 0, mask, info) == 0) return true;
    return statx(folderFd, path.c_str(), AT_SYMLINK_NOFOLLOW, mask, info) == 0;
}

struct timespec TimespecOf(const struct statx_timestamp& stamp) {
    struct timespec time;
    time.tv_sec = static_cast<time_t>(stamp.tv_sec);
    time.tv_nsec = static_cast<long>(stamp.tv_nsec);
    return time;
}

// As GetFileAttributesA tells them, from the look already taken: asking the system whether this
// process may write the entry would cost a second call per match of a wildcard, for an attribute
// that belongs to the file, not to whoever asks.
DWORD AttributesOf(const std::string& name, const struct statx& info) {
    return AttributesFromMode(info.stx_mode, name.c_str());
}

}  // namespace

bool NameFitsFindData(const std::string& name) {
    return name.size() < sizeof(static_cast<WIN32_FIND_DATAA*>(nullptr)->cFileName);
}

int DescribeEntry(int folderFd, const std::string& path, const std::string& name, WIN32_FIND_DATAA* data) {
    struct statx info;
    if (!ExamineEntry(folderFd, path, &info)) return errno;
    memset(data, 0, sizeof *data);
    data->dwFileAttributes = AttributesOf(name, info);
    bool directory = (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Folders report no size, as the platform does.
    unsigned long long size = directory ? 0 : info.stx_size;
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    data->ftLastWriteTime = FileTimeFromTimespec(TimespecOf(info.stx_mtime));
    data->ftLastAccessTime = FileTimeFromTimespec(TimespecOf(info.stx_atime));
    // Where the file system keeps no birth time, the last write stands in for it.
    bool born = (info.stx_mask & STATX_BTIME) != 0;
    data->ftCreationTime = born ? FileTimeFromTimespec(TimespecOf(info.stx_btime)) : data->ftLastWriteTime;
    memcpy(data->cFileName, name.c_str(), name.size() + 1);
    return 0;
}
