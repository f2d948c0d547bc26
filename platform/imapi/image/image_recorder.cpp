// The image recorder: a virtual rewritable CD whose disc is an image file.
#include "platform/imapi/recorder_device.h"

#include <imapi.h>

#include "platform/diagnostics.h"
#include "platform/imapi/image/image_file.h"

namespace {

// Only reported as the maximum; SetWriteSpeed ignores its argument, so no write is paced by it.
constexpr LONG kImageWriteSpeed = 52;

// Keeps nothing but the path between calls. Each query, erase or write looks at the file afresh,
// which is why Open, Close and Eject have nothing to do.
class ImageRecorder : public RecorderDevice {
public:
    explicit ImageRecorder(const std::string& path) : path_(path) {}

    std::string Path() const override { return path_; }
    void DisplayNames(std::string* vendor, std::string* product, std::string* revision) const override {
        *vendor = "Quarrend";
        *product = "Image Recorder";
        *revision = "1.0";
    }
    LONG RecorderType() const override { return RECORDER_CDRW; }
    HRESULT Open() override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT QueryMedia(MediaState* state) override { return ReadImageMedia(path_, state); }
    LONG MaxWriteSpeed() override { return kImageWriteSpeed; }
    // Any speed is accepted: a file is written as fast as the system allows.
    HRESULT SetWriteSpeed(LONG) override { return S_OK; }
    HRESULT Erase(bool full) override { return EraseImageFile(path_, full); }
    HRESULT Write(ImageSource& source, const WriteProgress& progress) override;
    HRESULT Eject() override { return S_OK; }
    LONG ClosingSeconds() const override { return 1; }

private:
    std::string path_;
};

HRESULT ImageRecorder::Write(ImageSource& source, const WriteProgress& progress) {
    MediaState media;
    HRESULT hr = ReadImageMedia(path_, &media);
    if (FAILED(hr)) return hr;
    // Checked apart from the size because a used disc has 0 free blocks, and an empty source,
    // needing 0 blocks, would pass the comparison below.
    if (!(media.flags & MEDIA_BLANK)) {
        ReportDiagnostic(path_, "the disc already holds data; erase it before writing");
        return IMAPI_E_DISCFULL;
    }
    // Rounds up, so a last partial block counts as a whole one: 2049 bytes need 2 blocks.
    const uint64_t blocks = (source.Size() + kImageBlockSize - 1) / kImageBlockSize;
    // A blank disc has 360000 free blocks, so 737,280,000 bytes just fit and one byte more is
    // refused before any temporary file is made.
    if (blocks > static_cast<uint64_t>(media.freeBlocks)) {
        ReportDiagnostic(path_, "the image needs " + std::to_string(blocks) + " blocks, the disc holds " +
                                    std::to_string(media.freeBlocks));
        return IMAPI_E_DISCFULL;
    }
    return WriteImageFile(path_, source, progress);
}

}  // namespace

// Only stores the path; a target that cannot be examined shows up at the first QueryMedia, Erase
// or Write.
std::unique_ptr<RecorderDevice> MakeImageRecorder(const std::string& path) {
    return std::unique_ptr<RecorderDevice>(new ImageRecorder(path));
}
