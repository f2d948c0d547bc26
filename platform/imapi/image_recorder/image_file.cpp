/*
 * Treats an image file as a rewritable disc: reports its state, empties it and reads its blocks.
 * State and erase both start from ImageHold::Examine, so an absent file counts as a blank disc for
 * each. Erasing works through the hold's descriptor, while block reads take a bare one, so they
 * also serve an image the hold does not own yet.
 */
#include "platform/imapi/image_recorder/image_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/imapi/system_io.h"

namespace {

constexpr size_t kZeroChunkBytes = 1u << 20;

HRESULT ZeroFill(int fd, off_t size, const std::string& path) {
    std::vector<uint8_t> zeros(kZeroChunkBytes, 0);
    off_t done = 0;
    while (done < size) {
        size_t count = size - done < static_cast<off_t>(zeros.size()) ? static_cast<size_t>(size - done) : zeros.size();
        if (!PwriteAll(fd, zeros.data(), count, static_cast<uint64_t>(done)))
            return ReportImageFailure("cannot erase " + path, errno);
        done += static_cast<off_t>(count);
    }
    // Forces the zeros to storage before the caller truncates; otherwise truncation could discard
    // cached pages and leave the old bytes on disk.
    if (fsync(fd) != 0) return ReportImageFailure("cannot erase " + path, errno);
    return S_OK;
}

}  // namespace

HRESULT ReadImageMedia(const ImageHold& hold, MediaState* state) {
    struct stat info;
    bool present = false;
    HRESULT hr = hold.Examine(&info, &present);
    if (FAILED(hr)) return hr;
    // `info` is filled in only when the file is present, so `present` must be tested first.
    bool blank = !present || info.st_size == 0;
    state->type = MEDIA_CDDA_CDROM;
    state->capacityBlocks = kImageDiscBlocks;
    state->flags = MEDIA_RW | (hold.Writable() ? MEDIA_WRITABLE : 0) | (blank ? MEDIA_BLANK : 0);
    // Data of any length leaves no free blocks: nothing can be appended.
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
    // Skipped when zeroing failed, so a half-erased image keeps its length and does not pass for
    // blank.
    if (SUCCEEDED(hr) && ftruncate(hold.Image(), 0) != 0) hr = ReportImageFailure("cannot erase " + hold.Path(), errno);
    return hr;
}

HRESULT ReadImageBlocks(int fd, const std::string& path, int64_t first, int64_t count, uint8_t* buffer,
                        int64_t* blocksRead) {
    *blocksRead = 0;
    if (fd < 0) {
        ReportDiagnostic(path, "there is no image to read back");
        return IMAPI_E_DISCINFO;
    }
    const size_t wanted = static_cast<size_t>(count * kImageBlockSize);
    size_t done = 0;
    while (done < wanted) {
        ssize_t got = PreadRetrying(fd, buffer + done, wanted - done, static_cast<uint64_t>(first * kImageBlockSize) + done);
        if (got < 0) ReportImageFailure("cannot read back " + path, errno);
        // Zero is the image's end, an error only through the short count below.
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    *blocksRead = static_cast<int64_t>(done / kImageBlockSize);
    // Asking for 3 blocks of a 5000-byte image from block 0 gets 5000 of 6144 bytes: *blocksRead
    // is 2, the partial third block is not counted, and the call fails.
    return done == wanted ? S_OK : IMAPI_E_DISCINFO;
}
