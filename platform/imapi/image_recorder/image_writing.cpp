// The source's bytes go to the temporary image at their offsets; file runs are copied in by the
// kernel (on a thread of their own) where the source hands them over.
#include "platform/imapi/image_recorder/image_writing.h"

#include <algorithm>
#include <vector>

#include "platform/imapi/image_recorder/image_file.h"
#include "platform/imapi/image_recorder/run_copier.h"

namespace {

// Large reads keep the per-call cost of the image generator and of write(2) small.
constexpr size_t kChunkBytes = 1u << 20;
constexpr uint64_t kBlock = static_cast<uint64_t>(kImageBlockSize);

class ImageWriting {
public:
    ImageWriting(ImageSource& source, TemporaryImage& image, const WriteProgress& progress)
        : source_(source), image_(image), progress_(progress), size_(source.Size()), buffer_(kChunkBytes) {}

    HRESULT Run() {
        HRESULT hr = Produce();
        if (SUCCEEDED(hr)) hr = copier_.Finish([this] { return Report(offset_); });
        if (copier_.SourceFailed()) source_.FileRunFailed();
        if (FAILED(hr)) return hr;
        if (Report(size_)) return IMAPI_E_USERABORT;
        // The image may end in a run's zeros, which are never written.
        return image_.SetSize(size_);
    }

private:
    HRESULT Produce() {
        while (offset_ < size_) {
            if (Report(offset_)) return IMAPI_E_USERABORT;
            HRESULT hr = copier_.Failure();
            if (FAILED(hr)) return hr;
            hr = TakeTailWhenOffered();
            if (FAILED(hr)) return hr;
            if (offset_ == tailStart_) break;  // the rest is the tail's, being copied in
            size_t count = 0;
            if (!FillChunk(&count)) return IMAPI_E_FILEACCESS;  // the source reports why
            hr = PlaceChunk(count);
            if (FAILED(hr)) return hr;
            offset_ += count;
        }
        return S_OK;
    }

    // Bytes of runs still being copied are not done yet, those of the tail's files copied are;
    // what is reported only ever grows.
    bool Report(uint64_t through) {
        const uint64_t reached = through + tailBytes_;
        const uint64_t pending = copier_.Outstanding();
        const uint64_t done = std::min(size_, reached > pending ? reached - pending : 0);
        reported_ = std::max(reported_, done);
        return progress_(static_cast<int64_t>(reported_ / kBlock), static_cast<int64_t>(size_ / kBlock));
    }

    // The image's tail, as soon as the source vouches for it, is copied in on the copier's thread
    // while the rest of the image is read up to it.
    HRESULT TakeTailWhenOffered() {
        if (tailStart_ != size_ || offset_ > source_.TailOffset()) return S_OK;
        ImageTail* tail = source_.TakeTail();
        if (!tail) return S_OK;
        tailStart_ = source_.TailOffset();
        for (size_t file = 0; file < tail->Files(); ++file) tailBytes_ += tail->FileBytes(file);
        return copier_.AddTail(*tail);
    }

    // Reads a chunk of whole blocks (the image is made of them), so that each block can be looked at;
    // never past the start of the image's tail, which may be taken instead of read.
    bool FillChunk(size_t* filled) {
        uint64_t end = size_;
        if (offset_ < source_.TailOffset()) end = std::min(end, source_.TailOffset());
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), end - offset_));
        *filled = 0;
        while (*filled < wanted) {
            int64_t count = source_.Read(buffer_.data() + *filled, wanted - *filled);
            if (count <= 0) return false;
            *filled += static_cast<size_t>(count);
            if (*filled % kBlock == 0) break;
        }
        return true;
    }

    // Writes the chunk's own bytes and copies the runs that begin in it; the blocks of a run, which
    // hold no file bytes, are passed over here and in the chunks that follow.
    HRESULT PlaceChunk(size_t count) {
        size_t at = static_cast<size_t>(std::min<uint64_t>(skip_, count));
        skip_ -= at;
        while (at < count) {
            const size_t start = at;
            FileRun run;
            bool found = false;
            while (at < count && !(found = source_.TakeFileRun(buffer_.data() + at, &run))) at += kBlock;
            at = std::min(at, count);
            if (at > start) {
                HRESULT hr = image_.WriteAt(buffer_.data() + start, at - start, offset_ + start);
                if (FAILED(hr)) return hr;
            }
            if (!found) break;
            const uint64_t runBytes = run.Blocks() * kBlock;
            HRESULT hr = copier_.Add(std::move(run), offset_ + at);
            if (FAILED(hr)) return hr;
            const size_t here = static_cast<size_t>(std::min<uint64_t>(runBytes, count - at));
            at += here;
            skip_ = runBytes - here;
        }
        return S_OK;
    }

    ImageSource& source_;
    TemporaryImage& image_;
    const WriteProgress& progress_;
    const uint64_t size_;
    std::vector<uint8_t> buffer_;
    RunCopier copier_{image_};
    uint64_t offset_ = 0;  // where the chunk in the buffer belongs in the image
    uint64_t skip_ = 0;    // bytes of a run still to come from the source, to be passed over
    uint64_t reported_ = 0;
    uint64_t tailStart_ = size_;  // where the tail taken begins; the image's size until one is
    uint64_t tailBytes_ = 0;      // the bytes of its files
};

}  // namespace

HRESULT WriteImageFile(ImageHold& hold, ImageSource& source, const WriteProgress& progress,
                       std::unique_ptr<TemporaryImage>* written) {
    RemoveAbandonedTemporaryImages(hold);
    auto image = std::make_unique<TemporaryImage>(hold);
    HRESULT hr = image->Create();
    if (SUCCEEDED(hr)) hr = ImageWriting(source, *image, progress).Run();
    if (SUCCEEDED(hr)) hr = image->Seal(hold.ImagePermissions());
    if (SUCCEEDED(hr)) *written = std::move(image);
    return hr;
}
