// The image recorder: a virtual rewritable CD whose disc is an image file.
#include <imapi.h>

#include "platform/diagnostics.h"
#include "platform/imapi/image_recorder/extent_sharing.h"
#include "platform/imapi/image_recorder/image_file.h"
#include "platform/imapi/image_recorder/image_hold.h"
#include "platform/imapi/image_recorder/image_writing.h"
#include "platform/imapi/recorder_device.h"

namespace {

constexpr LONG kImageWriteSpeed = 52;

class ImageRecorder : public RecorderDevice {
public:
    explicit ImageRecorder(const std::string& path) : hold_(path) {}

    std::string Path() const override { return hold_.Path(); }
    void DisplayNames(std::string* vendor, std::string* product, std::string* revision) const override {
        *vendor = "Quarrend";
        *product = "Image Recorder";
        *revision = "1.0";
    }
    LONG RecorderType() const override { return RECORDER_CDRW; }
    // Opening holds the image exclusively until Close, as a drive is held.
    HRESULT Open() override { return hold_.Start(ImageHold::Mode::kUse); }
    HRESULT Close() override {
        DiscardWritten();
        hold_.Release();
        return S_OK;
    }
    // Asked of a recorder that is not open too (the disc's sizes): then only looked at in passing.
    HRESULT QueryMedia(MediaState* state) override {
        return WhileHeld(ImageHold::Mode::kLook, [&] { return ReadImageMedia(hold_, state); });
    }
    LONG MaxWriteSpeed() override { return kImageWriteSpeed; }
    // Any speed is accepted: a file is written as fast as the system allows.
    HRESULT SetWriteSpeed(LONG) override { return S_OK; }
    HRESULT Erase(bool full) override {
        return WhileHeld(ImageHold::Mode::kUse, [&] { return EraseImageFile(hold_, full); });
    }
    HRESULT Write(ImageSource& source, const WriteProgress& progress) override {
        return WhileHeld(ImageHold::Mode::kUse, [&] { return WriteHeld(source, progress); });
    }
    // Held only while the recorder is open: a write made in passing has no one to commit it.
    bool HoldNextWrite() override {
        holdNext_ = hold_.Started();
        return holdNext_;
    }
    HRESULT CommitWritten() override {
        if (!written_) return S_OK;
        std::unique_ptr<TemporaryImage> image = std::move(written_);
        return image->Commit(hold_);
    }
    void DiscardWritten() override {
        written_.reset();
        holdNext_ = false;
    }
    bool CopiesFileRuns() const override { return QUARREND_FILE_RUNS != 0; }
    bool SharesFileExtents() const override { return CopiesFileRuns() && FolderSharesExtents(hold_.FolderPath()); }
    // A held write is read from the new image, which is not yet in place.
    HRESULT ReadBack(int64_t first, int64_t count, uint8_t* buffer, int64_t* blocksRead) override {
        if (written_) return ReadImageBlocks(written_->Descriptor(), written_->Describe(), first, count, buffer, blocksRead);
        return WhileHeld(ImageHold::Mode::kUse,
                         [&] { return ReadImageBlocks(hold_.Image(), hold_.Path(), first, count, buffer, blocksRead); });
    }
    HRESULT Eject() override { return S_OK; }
    LONG ClosingSeconds() const override { return 1; }

private:
    // An operation on a recorder that is not open holds the image for its own length.
    template <typename Operation>
    HRESULT WhileHeld(ImageHold::Mode mode, Operation operation) {
        bool heldHere = !hold_.Started();
        HRESULT hr = heldHere ? hold_.Start(mode) : hold_.Refresh();
        if (SUCCEEDED(hr)) hr = operation();
        if (heldHere) hold_.Release();
        return hr;
    }

    HRESULT WriteHeld(ImageSource& source, const WriteProgress& progress);

    ImageHold hold_;
    bool holdNext_ = false;
    std::unique_ptr<TemporaryImage> written_;  // a held write, not yet in place
};

HRESULT ImageRecorder::WriteHeld(ImageSource& source, const WriteProgress& progress) {
    const bool holding = holdNext_;
    holdNext_ = false;
    written_.reset();
    // An absent image is created empty first, so that a second writer finds it held.
    HRESULT hr = hold_.CreateBlank();
    MediaState media;
    if (SUCCEEDED(hr)) hr = ReadImageMedia(hold_, &media);
    if (FAILED(hr)) return hr;
    if (!(media.flags & MEDIA_BLANK)) {
        ReportDiagnostic(hold_.Path(), "the disc already holds data; erase it before writing");
        return IMAPI_E_DISCFULL;
    }
    const uint64_t blocks = (source.Size() + kImageBlockSize - 1) / kImageBlockSize;
    if (blocks > static_cast<uint64_t>(media.freeBlocks)) {
        ReportDiagnostic(hold_.Path(), "the image needs " + std::to_string(blocks) + " blocks, the disc holds " +
                                           std::to_string(media.freeBlocks));
        return IMAPI_E_DISCFULL;
    }
    std::unique_ptr<TemporaryImage> image;
    hr = WriteImageFile(hold_, source, progress, &image);
    if (FAILED(hr)) return hr;
    if (holding) {
        written_ = std::move(image);
        return S_OK;
    }
    return image->Commit(hold_);
}

}  // namespace

std::unique_ptr<RecorderDevice> MakeImageRecorder(const std::string& path) {
    return std::unique_ptr<RecorderDevice>(new ImageRecorder(path));
}
