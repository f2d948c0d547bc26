/*
 * Takes one statx look at an entry and turns it into an EntryStatus, so the kind, size, times and
 * identity all describe the same moment. The permission answer is worked out from the mode bits of
 * that look, with the process's user and supplementary groups remembered between calls to save
 * system calls. FillStatStg later builds a STATSTG from the finished record without going back to
 * the file system.
 */
#include "shell/entry_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// FILETIME counts 100-nanosecond intervals since 1601-01-01; the file system counts from 1970.
FILETIME FileTimeFrom(const struct statx_timestamp& time) {
    const int64_t secondsFrom1601To1970 = 11644473600LL;
    int64_t seconds = time.tv_sec + secondsFrom1601To1970;
    // A time before 1601 cannot be expressed and becomes 0. The start of 1970 gives 11644473600
    // seconds, or 116444736000000000 ticks; a remainder of 250 nanoseconds adds 2 ticks.
    uint64_t ticks = seconds < 0 ? 0 : static_cast<uint64_t>(seconds) * 10000000u + time.tv_nsec / 100;
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(ticks);
    result.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return result;
}

EntryKind KindOf(uint16_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::SymbolicLink;
    if (S_ISFIFO(mode)) return EntryKind::Fifo;
    if (S_ISSOCK(mode)) return EntryKind::Socket;
    return EntryKind::Device;
}

// The process's effective user, asked once per process rather than once per entry (a tree of 20,004
// files asked 20,418 times). A forked child asks again: it may change its user before it lists.
std::atomic<bool> userKnown{false};
std::atomic<uid_t> knownUser{0};

void ForgetUser() { userKnown.store(false); }

uid_t EffectiveUser() {
    // The static makes the fork handler register once, before the first answer is remembered.
    // ForgetUser is passed as the child's handler, so the parent keeps its answer.
    static const bool forgetOnFork = pthread_atfork(nullptr, nullptr, ForgetUser) == 0;
    (void)forgetOnFork;
    if (!userKnown.load(std::memory_order_acquire)) {
        // The user is stored before the flag, and the release and acquire pair makes sure that a
        // thread which sees the flag also sees the user.
        knownUser.store(geteuid(), std::memory_order_relaxed);
        userKnown.store(true, std::memory_order_release);
    }
    return knownUser.load(std::memory_order_relaxed);
}

bool InOurGroups(gid_t group) {
    static const std::vector<gid_t> groups = [] {
        // The first call only asks for the number of groups; a failure (-1) is treated as no
        // groups.
        std::vector<gid_t> found(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
        int count = found.empty() ? 0 : getgroups(static_cast<int>(found.size()), found.data());
        found.resize(static_cast<size_t>(std::max(count, 0)));
        return found;
    }();
    // The effective group is compared separately because the supplementary list need not contain
    // it.
    return group == getegid() || std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The class of the mode that applies to this process (owner, group or others) must grant reading,
// and searching too for a folder.
bool ModePermitsReading(const struct statx& info) {
    const bool folder = S_ISDIR(info.stx_mode);
    unsigned int bits = info.stx_mode;
    // The shift brings the class that applies down to the lowest three bits. With mode 0640 the
    // owner gets 6 and the group 4 there, which permit reading, while others get 0. Only one class
    // counts: an owner whose own bits refuse is not helped by the group's.
    if (info.stx_uid == EffectiveUser())
        bits >>= 6;
    else if (InOurGroups(info.stx_gid))
        bits >>= 3;
    const unsigned int wanted = folder ? (S_IROTH | S_IXOTH) : S_IROTH;
    return (bits & wanted) == wanted;
}

}  // namespace

int ReadEntryStatus(int folderFd, const char* name, bool follow, EntryStatus* status) {
    struct statx info;
    // With an empty name, AT_EMPTY_PATH makes statx describe the descriptor itself instead of
    // failing.
    int flags = AT_STATX_SYNC_AS_STAT | (follow ? 0 : AT_SYMLINK_NOFOLLOW) | (*name ? 0 : AT_EMPTY_PATH);
    if (statx(folderFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return errno;
    status->kind = KindOf(info.stx_mode);
    // Only a regular file's size is a length of content; other kinds report 0.
    status->size = status->kind == EntryKind::File ? info.stx_size : 0;
    status->modified = FileTimeFrom(info.stx_mtime);
    status->accessed = FileTimeFrom(info.stx_atime);
    // The returned mask says whether the birth time was really filled in, so it must be tested
    // before the field is used.
    status->created = FileTimeFrom((info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime);
    status->identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    status->identity.inode = info.stx_ino;
    status->modePermitsReading = ModePermitsReading(info);
    ListedFileFacts& facts = status->facts;
    facts.size = status->size;
    facts.device = status->identity.device;
    facts.inode = info.stx_ino;
    // These times keep whole nanoseconds, which the FILETIME values above cut to steps of 100.
    facts.modifiedSeconds = info.stx_mtime.tv_sec;
    facts.modifiedNanoseconds = info.stx_mtime.tv_nsec;
    facts.changedSeconds = info.stx_ctime.tv_sec;
    facts.changedNanoseconds = info.stx_ctime.tv_nsec;
    // One execute bit is enough, whichever class it belongs to; this does not say that the present
    // process may run the file.
    facts.executable = (info.stx_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    return 0;
}

const char* DescribeKind(EntryKind kind) {
    switch (kind) {
    case EntryKind::File:
        return "a file";
    case EntryKind::Folder:
        return "a folder";
    case EntryKind::SymbolicLink:
        return "a symbolic link";
    case EntryKind::Fifo:
        return "a FIFO";
    case EntryKind::Socket:
        return "a socket";
    case EntryKind::Device:
        return "a device";
    }
    return "an unknown kind of entry";
}

HRESULT FillStatStg(std::u16string_view name, const EntryStatus& status, DWORD statFlags, DWORD mode,
                    STATSTG* stat) {
    // Clearing first leaves the name null when it is not wanted or cannot be allocated.
    memset(stat, 0, sizeof *stat);
    if (!(statFlags & STATFLAG_NONAME)) {
        // The view need not end in a zero, so room for one is added: "ab" takes 4 bytes plus 2.
        // The caller frees the copy with CoTaskMemFree.
        const size_t bytes = name.size() * sizeof(OLECHAR);
        auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes + sizeof(OLECHAR)));
        if (copy == nullptr) return STG_E_INSUFFICIENTMEMORY;
        memcpy(copy, name.data(), bytes);
        copy[name.size()] = 0;
        stat->pwcsName = copy;
    }
    stat->type = status.kind == EntryKind::Folder ? STGTY_STORAGE : STGTY_STREAM;
    stat->cbSize.QuadPart = status.size;
    stat->mtime = status.modified;
    stat->ctime = status.created;
    stat->atime = status.accessed;
    stat->grfMode = mode;
    return S_OK;
}
