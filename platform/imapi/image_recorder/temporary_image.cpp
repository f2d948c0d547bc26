#include "platform/imapi/image_recorder/temporary_image.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/imapi/image_recorder/image_hold.h"
#include "platform/imapi/system_io.h"

namespace {

constexpr size_t kSuffixLength = 6;
constexpr int kNameAttempts = 100;

std::string TemporaryPrefix(const std::string& imageName) { return "." + imageName + ".partial-"; }

bool IsTemporaryName(const std::string& entry, const std::string& prefix) {
    return entry.size() == prefix.size() + kSuffixLength && entry.compare(0, prefix.size(), prefix) == 0;
}

std::string RandomSuffix() {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kSuffixLength];
    DrawRandomBytes(bytes, sizeof bytes);
    std::string suffix;
    for (unsigned char byte : bytes) suffix += kAlphabet[byte % (sizeof kAlphabet - 1)];
    return suffix;
}

// A temporary image of this user that no live run holds locked was left by a killed one.
void RemoveIfAbandoned(int folder, const std::string& name) {
    struct stat named, opened;
    if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(named.st_mode) || named.st_uid != geteuid()) return;
    int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 &&
        fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino)
        unlinkat(folder, name.c_str(), 0);
    close(fd);
}

}  // namespace

TemporaryImage::~TemporaryImage() {
    flusher_.reset();
    if (fd_ >= 0) close(fd_);
    if (!name_.empty()) unlinkat(hold_.Folder(), name_.c_str(), 0);
}

std::string TemporaryImage::Describe() const { return "the new image for " + hold_.Path(); }

HRESULT TemporaryImage::Create() {
    bool unsupported = false;
    HRESULT hr = CreateUnnamed(&unsupported);
    if (unsupported) hr = CreateNamed();
    if (SUCCEEDED(hr)) flusher_ = std::make_unique<BackgroundSync>(fd_);
    return hr;
}

HRESULT TemporaryImage::CreateUnnamed(bool* unsupported) {
    fd_ = openat(hold_.Folder(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return S_OK;
    *unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    if (*unsupported) return S_OK;
    return ReportImageFailure("cannot create an image in " + hold_.FolderPath(), errno);
}

HRESULT TemporaryImage::CreateNamed() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryPrefix(hold_.Name()) + RandomSuffix();
        fd_ = openat(hold_.Folder(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            name_ = name;
            flock(fd_, LOCK_EX | LOCK_NB);  // marks it as live for RemoveAbandonedTemporaryImages
            return S_OK;
        }
        if (errno != EEXIST) break;
    }
    return ReportImageFailure("cannot create an image in " + hold_.FolderPath(), errno);
}

HRESULT TemporaryImage::WriteAt(const uint8_t* bytes, size_t size, uint64_t offset) {
    if (!PwriteAll(fd_, bytes, size, offset)) return ReportImageFailure("cannot write " + Describe(), errno);
    Wrote(offset, size);
    // A device that failed to store what was written earlier ends the run now, not at the end.
    int failed = flusher_ ? flusher_->Failure() : 0;
    if (failed != 0) return ReportImageFailure("cannot write " + Describe(), failed);
    return S_OK;
}

// Starts writing back what is done while the next part is produced, and has the device store it
// from time to time, so that the final fsync has little left to wait for.
void TemporaryImage::Wrote(uint64_t offset, uint64_t size) {
    sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
    if (flusher_) flusher_->Wrote(size);
}

HRESULT TemporaryImage::SetSize(uint64_t size) {
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return ReportImageFailure("cannot write " + Describe(), errno);
    return S_OK;
}

// The unnamed file is linked in through /proc (which needs no privilege), or by its descriptor
// where /proc is not mounted.
HRESULT TemporaryImage::GiveName() {
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryPrefix(hold_.Name()) + RandomSuffix();
        int result = linkat(AT_FDCWD, self.c_str(), hold_.Folder(), name.c_str(), AT_SYMLINK_FOLLOW);
        if (result != 0 && errno == ENOENT) result = linkat(fd_, "", hold_.Folder(), name.c_str(), AT_EMPTY_PATH);
        if (result == 0) {
            name_ = name;
            return S_OK;
        }
        if (errno != EEXIST) break;
    }
    return ReportImageFailure("cannot put " + Describe() + " in place", errno);
}

HRESULT TemporaryImage::Seal(mode_t permissions) {
    // Only the permission bits carry over: a new image is never setuid, setgid or sticky. A file
    // system without modes keeps its own.
    fchmod(fd_, permissions);
    int failed = flusher_ ? flusher_->Stop() : 0;
    if (failed != 0) return ReportImageFailure("cannot write " + Describe(), failed);
    if (fsync(fd_) != 0) return ReportImageFailure("cannot write " + Describe(), errno);
    sealed_ = true;
    return S_OK;
}

HRESULT TemporaryImage::Commit(ImageHold& hold) {
    if (!sealed_) {
        HRESULT hr = Seal(hold.ImagePermissions());
        if (FAILED(hr)) return hr;
    }
    // Locked before it has a name, so that no other run takes the new image before this one is done.
    flock(fd_, LOCK_EX | LOCK_NB);
    if (name_.empty()) {
        HRESULT hr = GiveName();
        if (FAILED(hr)) return hr;
    }
    if (renameat(hold.Folder(), name_.c_str(), hold.Folder(), hold.Name().c_str()) != 0)
        return ReportImageFailure("cannot replace " + hold.Path(), errno);
    name_.clear();
    hold.Adopt(fd_);
    fd_ = -1;
    return SyncFolder(hold);
}

// The rename itself lasts only once the folder is on disk: until then a crash brings the old image
// back. A folder that cannot be opened for reading, or a file system that keeps no folders to sync,
// is left as the rename left it.
HRESULT TemporaryImage::SyncFolder(const ImageHold& hold) {
    int folder = openat(hold.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return S_OK;
    int error = fsync(folder) == 0 ? 0 : errno;
    close(folder);
    if (error == 0 || error == EINVAL || error == EROFS || error == EBADF) return S_OK;
    return ReportImageFailure("cannot replace " + hold.Path(), error);
}

void RemoveAbandonedTemporaryImages(const ImageHold& hold) {
    if (hold.Folder() < 0) return;
    int listing = openat(hold.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* folder = fdopendir(listing);
    if (folder == nullptr) {
        close(listing);
        return;
    }
    const std::string prefix = TemporaryPrefix(hold.Name());
    std::vector<std::string> found;
    while (dirent* entry = readdir(folder))
        if (IsTemporaryName(entry->d_name, prefix)) found.push_back(entry->d_name);
    closedir(folder);
    for (const std::string& name : found) RemoveIfAbandoned(hold.Folder(), name);
}
