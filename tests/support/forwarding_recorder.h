// A recorder, and an image source, that pass every call on to another: a test derives from them
// and overrides only the calls it watches or changes, so that everything else behaves exactly as
// the recorder (or source) underneath does, including calls added to the interface later.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/imapi/recorder_device.h"

// Owns the recorder underneath and hands it each call with the same arguments, returning its
// answer unchanged. The two are separate objects: when the inner recorder calls its own methods,
// an override in a derived class does not see those calls, only the ones made through this object.
class ForwardingRecorder : public RecorderDevice {
public:
    // Takes ownership; inner must not be null, since the calls dereference it unchecked.
    explicit ForwardingRecorder(std::unique_ptr<RecorderDevice> inner) : inner_(std::move(inner)) {}

    std::string Path() const override { return inner_->Path(); }
    void DisplayNames(std::string* vendor, std::string* product, std::string* revision) const override {
        inner_->DisplayNames(vendor, product, revision);
    }
    LONG RecorderType() const override { return inner_->RecorderType(); }
    HRESULT Open() override { return inner_->Open(); }
    HRESULT Close() override { return inner_->Close(); }
    HRESULT QueryMedia(MediaState* state) override { return inner_->QueryMedia(state); }
    LONG MaxWriteSpeed() override { return inner_->MaxWriteSpeed(); }
    HRESULT SetWriteSpeed(LONG speed) override { return inner_->SetWriteSpeed(speed); }
    HRESULT Erase(bool full) override { return inner_->Erase(full); }
    // The inner recorder reads straight from the caller's source. A test that wants to watch or
    // change those reads overrides this and passes on a ForwardingSource wrapped round the source.
    HRESULT Write(ImageSource& source, const WriteProgress& progress) override {
        return inner_->Write(source, progress);
    }
    bool HoldNextWrite() override { return inner_->HoldNextWrite(); }
    HRESULT CommitWritten() override { return inner_->CommitWritten(); }
    void DiscardWritten() override { inner_->DiscardWritten(); }
    bool CopiesFileRuns() const override { return inner_->CopiesFileRuns(); }
    bool SharesFileExtents() const override { return inner_->SharesFileExtents(); }
    HRESULT ReadBack(int64_t first, int64_t count, uint8_t* buffer, int64_t* blocksRead) override {
        return inner_->ReadBack(first, count, buffer, blocksRead);
    }
    HRESULT Eject() override { return inner_->Eject(); }
    LONG ClosingSeconds() const override { return inner_->ClosingSeconds(); }

protected:
    // Lets a derived class reach the recorder underneath directly, past its own overrides;
    // ownership stays here.
    RecorderDevice& Inner() { return *inner_; }

private:
    std::unique_ptr<RecorderDevice> inner_;
};

// The same pass-through for an image source, but borrowing the inner one instead of owning it.
// Reads, file runs and the tail all go to that one source, so its read position is shared with
// anyone else who uses it.
class ForwardingSource : public ImageSource {
public:
    explicit ForwardingSource(ImageSource& inner) : inner_(inner) {}

    uint64_t Size() const override { return inner_.Size(); }
    int64_t Read(uint8_t* buffer, size_t size) override { return inner_.Read(buffer, size); }
    bool TakeFileRun(const uint8_t* block, FileRun* run) override { return inner_.TakeFileRun(block, run); }
    void FileRunFailed() override { inner_.FileRunFailed(); }
    uint64_t TailOffset() const override { return inner_.TailOffset(); }
    ImageTail* TakeTail() override { return inner_.TakeTail(); }

private:
    // Not owned: the source must outlive this object.
    ImageSource& inner_;
};
