#include "platform/imapi/image_recorder/file_run_copy.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "platform/diagnostics.h"
#include "platform/imapi/system_io.h"
#include "platform/imapi/image_recorder/image_hold.h"
#include "platform/imapi/image_recorder/temporary_image.h"

namespace {

// Each step is short enough for a cancel to be answered promptly and for writeback to start early.
constexpr uint64_t kStepBytes = 8u << 20;
constexpr size_t kFallbackBufferBytes = 1u << 20;

// Errors after which the image, not the source, is at fault.
bool IsImageError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS; }

// The kernel cannot copy between these two files (different file systems on an older kernel, or
// a file system without the call).
bool CannotCopyInKernel(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

class RunCopy {
public:
    RunCopy(const FileRun& run, TemporaryImage& image, uint64_t at) : run_(run), image_(image), at_(at) {}

    bool SourceFailed() const { return sourceFailed_; }

    HRESULT Copy(const RunCopyProgress& progress) {
        while (copied_ < run_.Size()) {
            const uint64_t step = std::min(kStepBytes, run_.Size() - copied_);
            HRESULT hr = Step(step);
            if (FAILED(hr)) return hr;
            if (progress && progress(copied_)) return IMAPI_E_USERABORT;
        }
        return CheckUnchanged();
    }

private:
    HRESULT Step(uint64_t step) { return way_ == Way::kBuffer ? StepThroughBuffer(step) : StepInKernel(step); }

    // One call in which the kernel moves up to `count` bytes from the file to the image. Between two
    // file systems it still copies from one page cache to the other with sendfile, given the place to
    // write as the image's file offset (which nothing else here uses).
    ssize_t MoveInKernel(size_t count) {
        if (way_ == Way::kCopyRange) {
            loff_t from = static_cast<loff_t>(run_.Offset() + copied_);
            loff_t to = static_cast<loff_t>(at_ + copied_);
            return copy_file_range(run_.Descriptor(), &from, image_.Descriptor(), &to, count, 0);
        }
        if (lseek(image_.Descriptor(), static_cast<off_t>(at_ + copied_), SEEK_SET) < 0) return -1;
        off_t from = static_cast<off_t>(run_.Offset() + copied_);
        return sendfile(image_.Descriptor(), run_.Descriptor(), &from, count);
    }

    HRESULT StepInKernel(uint64_t step) {
        uint64_t done = 0;
        while (done < step) {
            ssize_t count = MoveInKernel(static_cast<size_t>(step - done));
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && copied_ == 0 && CannotCopyInKernel(errno)) {
                way_ = way_ == Way::kCopyRange && errno == EXDEV ? Way::kSendFile : Way::kBuffer;
                return Step(step);
            }
            if (count < 0) return AfterKernelFailure(step - done, errno);
            if (count == 0) return SourceFailed("the file became shorter while it was being recorded");
            done += static_cast<uint64_t>(count);
            copied_ += static_cast<uint64_t>(count);
        }
        image_.Wrote(at_ + copied_ - step, step);
        return S_OK;
    }

    // The kernel's error does not say which of the two files failed its copy: the rest of the step
    // is copied again with a plain read and write, whose failure names its own side. A failure
    // neither of them meets was passing, and the run goes on that way.
    HRESULT AfterKernelFailure(uint64_t left, int error) {
        if (IsImageError(error)) return ReportImageFailure("cannot write " + image_.Describe(), error);
        way_ = Way::kBuffer;
        return StepThroughBuffer(left);
    }

    HRESULT StepThroughBuffer(uint64_t step) {
        if (!buffer_) buffer_.reset(new (std::nothrow) uint8_t[kFallbackBufferBytes]);
        if (!buffer_) return SourceFailed(ErrnoText(ENOMEM));
        uint64_t done = 0;
        while (done < step) {
            size_t wanted = static_cast<size_t>(std::min<uint64_t>(step - done, kFallbackBufferBytes));
            ssize_t count = PreadRetrying(run_.Descriptor(), buffer_.get(), wanted, run_.Offset() + copied_);
            if (count < 0) return SourceFailed(ErrnoText(errno));
            if (count == 0) return SourceFailed("the file became shorter while it was being recorded");
            HRESULT hr = image_.WriteAt(buffer_.get(), static_cast<size_t>(count), at_ + copied_);
            if (FAILED(hr)) return hr;
            done += static_cast<uint64_t>(count);
            copied_ += static_cast<uint64_t>(count);
        }
        return S_OK;
    }

    // A whole file must end where the run does, and still be the file that was opened: one
    // rewritten while it was copied would land as a mix of two versions.
    HRESULT CheckUnchanged() {
        if (!run_.WholeFile()) return S_OK;
        if (run_.Stamped()) {
            const std::string change = FileChangeSince(run_.Descriptor(), run_.Stamp());
            return change.empty() ? S_OK : SourceFailed(change);
        }
        uint8_t probe = 0;
        ssize_t count = PreadRetrying(run_.Descriptor(), &probe, 1, run_.Offset() + run_.Size());
        if (count < 0) return SourceFailed(ErrnoText(errno));
        if (count > 0) return SourceFailed("the file grew while it was being recorded");
        return S_OK;
    }

    HRESULT SourceFailed(const std::string& reason) {
        ReportDiagnostic("cannot read " + run_.Path(), reason);
        sourceFailed_ = true;
        return IMAPI_E_FILEACCESS;
    }

    const FileRun& run_;
    TemporaryImage& image_;
    const uint64_t at_;
    uint64_t copied_ = 0;
    enum class Way { kCopyRange, kSendFile, kBuffer };
    Way way_ = Way::kCopyRange;
    bool sourceFailed_ = false;
    std::unique_ptr<uint8_t[]> buffer_;
};

}  // namespace

HRESULT CopyFileRun(const FileRun& run, TemporaryImage& image, uint64_t at, const RunCopyProgress& progress,
                    bool* sourceFailed) {
    RunCopy copy(run, image, at);
    HRESULT hr = copy.Copy(progress);
    *sourceFailed = copy.SourceFailed();
    return hr;
}
