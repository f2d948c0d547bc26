#include "platform/imapi/image_recorder/image_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/diagnostics.h"
#include "platform/imapi/error_mapping.h"

namespace {

// An image replaced again and again between opening and locking it is in busy use elsewhere.
constexpr int kLockAttempts = 8;

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Errors that leave the image readable though not writable by this user.
bool IsWriteRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

}  // namespace

HRESULT ReportImageFailure(const std::string& what, int error) {
    ReportDiagnostic(what, ErrnoText(error));
    return ImapiErrorFromErrno(error);
}

ImageHold::ImageHold(std::string path) : path_(std::move(path)), name_(NameOf(path_)) {}

std::string ImageHold::FolderPath() const { return FolderOf(path_); }

HRESULT ImageHold::Start(Mode mode) {
    if (started_) return Refresh();
    started_ = true;
    locking_ = mode == Mode::kUse;
    HRESULT hr = OpenFolder();
    if (SUCCEEDED(hr)) hr = Refresh();
    if (FAILED(hr)) Release();
    return hr;
}

// A missing folder holds no image: the disc is blank, and only writing it fails.
HRESULT ImageHold::OpenFolder() {
    folder_ = open(FolderPath().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ >= 0) return S_OK;
    folderError_ = errno;
    if (folderError_ == ENOENT) return S_OK;
    return ReportImageFailure("cannot examine " + path_, folderError_);
}

HRESULT ImageHold::Refuse(const struct stat& info) const {
    if (S_ISLNK(info.st_mode))
        ReportDiagnostic(path_,
                         "a symbolic link; an image recorder uses only a regular file named directly "
                         "(point the drive letter at the image itself)");
    else
        ReportDiagnostic(path_, "not a regular file, so not usable as an image recorder");
    return IMAPI_E_DEVICE_NOTACCESSIBLE;
}

HRESULT ImageHold::Examine(struct stat* info, bool* present) const {
    *present = false;
    if (image_ >= 0) {
        if (fstat(image_, info) != 0) return ReportImageFailure("cannot examine " + path_, errno);
        *present = true;
        return S_OK;
    }
    if (folder_ < 0) return S_OK;
    if (fstatat(folder_, name_.c_str(), info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return S_OK;
        return ReportImageFailure("cannot examine " + path_, errno);
    }
    if (!S_ISREG(info->st_mode)) return Refuse(*info);
    *present = true;
    return S_OK;
}

// Opens the regular file at the path without following a link and without waiting on anything.
// Answers S_FALSE when there is nothing to lock: no image, or one this user may not open at all.
HRESULT ImageHold::OpenImage(int* fd) {
    struct stat info;
    bool present = false;
    HRESULT hr = Examine(&info, &present);
    if (FAILED(hr)) return hr;
    if (!present) return S_FALSE;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    writeError_ = 0;
    *fd = openat(folder_, name_.c_str(), O_WRONLY | flags);
    if (*fd < 0 && IsWriteRefusal(errno)) {
        writeError_ = errno;
        *fd = openat(folder_, name_.c_str(), O_RDONLY | flags);
    }
    if (*fd < 0) {
        if (errno == ENOENT) return S_FALSE;
        if (errno == EACCES && writeError_ != 0) return S_FALSE;
        if (errno == ELOOP) info.st_mode = S_IFLNK;  // became a link since it was examined
        return errno == ELOOP ? Refuse(info) : ReportImageFailure("cannot open " + path_, errno);
    }
    struct stat opened;
    HRESULT refused = S_OK;
    if (fstat(*fd, &opened) != 0)
        refused = ReportImageFailure("cannot examine " + path_, errno);
    else if (!S_ISREG(opened.st_mode))
        refused = Refuse(opened);  // swapped for something else since it was examined
    if (FAILED(refused)) {
        close(*fd);
        *fd = -1;
    }
    return refused;
}

HRESULT ImageHold::Lock(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return S_OK;
    if (errno == EWOULDBLOCK) {
        ReportDiagnostic(path_, "the image is in use by another run");
        return IMAPI_E_DEVICE_STILL_IN_USE;
    }
    // A file system without locks: the image is used unguarded, as nothing better can be done.
    return S_OK;
}

bool ImageHold::StillNamed(int fd) const {
    struct stat held, named;
    return fstat(fd, &held) == 0 && fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(held, named);
}

HRESULT ImageHold::Refresh() {
    if (!locking_ || image_ >= 0) return S_OK;
    if (folder_ < 0) {
        HRESULT hr = OpenFolder();
        if (FAILED(hr) || folder_ < 0) return hr;
    }
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        int fd = -1;
        HRESULT hr = OpenImage(&fd);
        if (hr == S_FALSE) return S_OK;
        if (FAILED(hr)) return hr;
        hr = Lock(fd);
        if (SUCCEEDED(hr) && StillNamed(fd)) {
            image_ = fd;
            return S_OK;
        }
        close(fd);
        if (FAILED(hr)) return hr;
        // Replaced between opening and locking: lock the image that is there now.
    }
    ReportDiagnostic(path_, "the image keeps being replaced by another run");
    return IMAPI_E_DEVICE_STILL_IN_USE;
}

HRESULT ImageHold::CreateBlank() {
    if (image_ >= 0) return S_OK;
    if (folder_ < 0) return ReportImageFailure("cannot create an image in " + FolderPath(), folderError_);
    int fd = openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return Refresh();  // another run got there first, or a file we may not open
        return ReportImageFailure("cannot create " + path_, errno);
    }
    HRESULT hr = Lock(fd);
    if (FAILED(hr)) {
        close(fd);
        return hr;
    }
    image_ = fd;
    writeError_ = 0;
    createdHere_ = true;
    return S_OK;
}

bool ImageHold::Writable() const {
    if (folder_ < 0 || faccessat(folder_, ".", W_OK, AT_EACCESS) != 0) return false;
    if (image_ >= 0) return writeError_ == 0;
    struct stat info;
    if (fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode) && faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS) == 0;
}

// A write always holds an image by now (CreateBlank made one if there was none); the fallback is
// only the safest answer for a file that could not be examined.
mode_t ImageHold::ImagePermissions() const {
    struct stat info;
    bool known = image_ >= 0 ? fstat(image_, &info) == 0
                             : folder_ >= 0 && fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                                   S_ISREG(info.st_mode);
    return known ? info.st_mode & 0777 : 0600;
}

void ImageHold::Adopt(int newImage) {
    CloseImage();
    image_ = newImage;
    writeError_ = 0;
    createdHere_ = false;
}

void ImageHold::CloseImage() {
    if (image_ >= 0) close(image_);
    image_ = -1;
}

void ImageHold::Release() {
    struct stat info;
    if (createdHere_ && image_ >= 0 && fstat(image_, &info) == 0 && info.st_size == 0 && StillNamed(image_))
        unlinkat(folder_, name_.c_str(), 0);
    CloseImage();
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
    folderError_ = 0;
    writeError_ = 0;
    started_ = locking_ = createdHere_ = false;
}
