#include "platform/imapi/image/image_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/imapi/image/temporary_image.h"

namespace {

// Large reads keep the per-call cost of the image generator and of write(2) small.
constexpr size_t kChunkBytes = 1u << 20;

HRESULT ZeroFill(int fd, off_t size, const std::string& path) {
    std::vector<uint8_t> zeros(kChunkBytes, 0);
    off_t done = 0;
    while (done < size) {
        size_t count = size - done < static_cast<off_t>(zeros.size()) ? static_cast<size_t>(size - done) : zeros.size();
        ssize_t written = pwrite(fd, zeros.data(), count, done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return ReportImageFailure("cannot erase " + path, written == 0 ? EIO : errno);
        done += written;
    }
    if (fsync(fd) != 0) return ReportImageFailure("cannot erase " + path, errno);
    return S_OK;
}

}  // namespace

HRESULT ReadImageMedia(const ImageHold& hold, MediaState* state) {
    struct stat info;
    bool present = false;
    HRESULT hr = hold.Examine(&info, &present);
    if (FAILED(hr)) return hr;
    bool blank = !present || info.st_size == 0;
    state->type = MEDIA_CDDA_CDROM;
    state->capacityBlocks = kImageDiscBlocks;
    state->flags = MEDIA_RW | (hold.Writable() ? MEDIA_WRITABLE : 0) | (blank ? MEDIA_BLANK : 0);
    state->freeBlocks = blank ? kImageDiscBlocks : 0;
    return S_OK;
}

HRESULT EraseImageFile(const ImageHold& hold, bool full) {
    struct stat info;
    bool present = false;
    HRESULT hr = hold.Examine(&info, &present);
    if (FAILED(hr) || !present) return hr;  // no file: the disc is blank already
    // The file is emptied in place, which would empty every other name it has as well: a hard link
    // planted in a shared folder must not turn an erase into one of somebody else's file.
    if (info.st_nlink > 1) {
        ReportDiagnostic(hold.Path(), "has other hard links, which erasing it would empty too");
        return IMAPI_E_DEVICE_NOTACCESSIBLE;
    }
    if (hold.Image() < 0 || hold.WriteError() != 0)
        return ReportImageFailure("cannot erase " + hold.Path(), hold.WriteError() ? hold.WriteError() : EACCES);
    if (full) hr = ZeroFill(hold.Image(), info.st_size, hold.Path());
    if (SUCCEEDED(hr) && ftruncate(hold.Image(), 0) != 0) hr = ReportImageFailure("cannot erase " + hold.Path(), errno);
    return hr;
}

HRESULT WriteImageFile(ImageHold& hold, ImageSource& source, const WriteProgress& progress) {
    RemoveAbandonedTemporaryImages(hold);
    TemporaryImage image(hold);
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
    return image.Commit(hold);
}
