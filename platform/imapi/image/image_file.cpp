#include "platform/imapi/image/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/imapi/error_mapping.h"

namespace {

// Large reads keep the per-call cost of the image generator and of write(2) small.
constexpr size_t kChunkBytes = 1u << 20;

HRESULT ReportErrno(const std::string& what, int error) {
    ReportDiagnostic(what, ErrnoText(error));
    return ImapiErrorFromErrno(error);
}

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Read without changing it: umask(2) alone would have to set it, racing other threads.
mode_t CurrentUmask() {
    FILE* status = fopen("/proc/self/status", "re");
    unsigned int mask = 022;
    if (!status) return mask;
    char line[256];
    while (fgets(line, sizeof line, status))
        if (sscanf(line, "Umask: %o", &mask) == 1) break;
    fclose(status);
    return static_cast<mode_t>(mask);
}

// The mode a new image gets: the old image's, or what the user's umask allows.
mode_t ImageMode(const std::string& target) {
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

class TemporaryImage {
public:
    explicit TemporaryImage(const std::string& target) : target_(target) {}
    ~TemporaryImage() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }

    HRESULT Create() {
        std::string pattern = FolderOf(target_) + "/." + NameOf(target_) + ".XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd_ = mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) return ReportErrno("cannot create an image in " + FolderOf(target_), errno);
        path_ = name.data();
        return S_OK;
    }

    HRESULT Append(const uint8_t* bytes, size_t size) {
        if (!WriteAll(fd_, bytes, size)) return ReportErrno("cannot write " + path_, errno);
        // Start writing back what is done while the next chunk is produced, so that the final
        // fsync has little left to wait for.
        sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
        written_ += size;
        return S_OK;
    }

    // Makes the image durable and puts it in the target's place.
    HRESULT Commit() {
        fchmod(fd_, ImageMode(target_));
        if (fsync(fd_) != 0) return ReportErrno("cannot write " + path_, errno);
        int result = close(fd_);
        fd_ = -1;
        if (result != 0) return ReportErrno("cannot write " + path_, errno);
        if (rename(path_.c_str(), target_.c_str()) != 0) return ReportErrno("cannot replace " + target_, errno);
        path_.clear();
        return S_OK;
    }

private:
    std::string target_;
    std::string path_;
    int fd_ = -1;
    uint64_t written_ = 0;
};

HRESULT ZeroFill(int fd, off_t size, const std::string& target) {
    std::vector<uint8_t> zeros(kChunkBytes, 0);
    off_t left = size;
    while (left > 0) {
        size_t count = left < static_cast<off_t>(zeros.size()) ? static_cast<size_t>(left) : zeros.size();
        if (!WriteAll(fd, zeros.data(), count)) return ReportErrno("cannot erase " + target, errno);
        left -= static_cast<off_t>(count);
    }
    if (fsync(fd) != 0) return ReportErrno("cannot erase " + target, errno);
    return S_OK;
}

}  // namespace

HRESULT ReadImageMedia(const std::string& target, MediaState* state) {
    struct stat info;
    state->type = MEDIA_CDDA_CDROM;
    state->capacityBlocks = kImageDiscBlocks;
    if (stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) return ReportErrno("cannot examine " + target, errno);
        info.st_size = 0;
    } else if (!S_ISREG(info.st_mode)) {
        ReportDiagnostic(target, "not a regular file, so not usable as an image recorder");
        return IMAPI_E_DEVICE_NOTACCESSIBLE;
    }
    bool blank = info.st_size == 0;
    state->flags = MEDIA_WRITABLE | MEDIA_RW | (blank ? MEDIA_BLANK : 0);
    state->freeBlocks = blank ? kImageDiscBlocks : 0;
    return S_OK;
}

HRESULT EraseImageFile(const std::string& target, bool full) {
    int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return S_OK;  // no file: the disc is blank already
        return ReportErrno("cannot erase " + target, errno);
    }
    HRESULT hr = S_OK;
    struct stat info;
    if (fstat(fd, &info) != 0) hr = ReportErrno("cannot erase " + target, errno);
    if (SUCCEEDED(hr) && full) hr = ZeroFill(fd, info.st_size, target);
    if (SUCCEEDED(hr) && ftruncate(fd, 0) != 0) hr = ReportErrno("cannot erase " + target, errno);
    close(fd);
    return hr;
}

HRESULT WriteImageFile(const std::string& target, ImageSource& source, const WriteProgress& progress) {
    TemporaryImage image(target);
    HRESULT hr = image.Create();
    if (FAILED(hr)) return hr;
    const int64_t totalBlocks = static_cast<int64_t>(source.Size() / kImageBlockSize);
    std::vector<uint8_t> buffer(kChunkBytes);
    uint64_t done = 0;
    while (done < source.Size()) {
        if (progress(static_cast<int64_t>(done / kImageBlockSize), totalBlocks)) return IMAPI_E_USERABORT;
        int64_t count = source.Read(buffer.data(), buffer.size());
        if (count <= 0) return IMAPI_E_FILEACCESS;  // the source reports why
        hr = image.Append(buffer.data(), static_cast<size_t>(count));
        if (FAILED(hr)) return hr;
        done += static_cast<uint64_t>(count);
    }
    if (progress(totalBlocks, totalBlocks)) return IMAPI_E_USERABORT;
    return image.Commit();
}
