// The finished image as libisofs produces it, read in order for a recorder.
#pragma once

#include <memory>

#include <imapi.h>

#include "platform/imapi/iso/disc_layout.h"
#include "platform/imapi/iso/image_tail.h"
#include "platform/imapi/iso/iso9660_renaming.h"
#include "platform/imapi/iso/joliet_volume_id.h"
#include "platform/imapi/recorder_device.h"
#include "platform/imapi/iso/staged_tree.h"
#include "platform/imapi/iso/stream_read_ahead.h"

class GeneratedImage : public ImageSource {
public:
    ~GeneratedImage() override;
    uint64_t Size() const override { return size_; }
    int64_t Read(uint8_t* buffer, size_t size) override;
    bool TakeFileRun(const uint8_t* block, FileRun* run) override;
    void FileRunFailed() override { failed_ = true; }
    uint64_t TailOffset() const override;
    ImageTail* TakeTail() override;

    // True when libisofs ended the image early (a source vanished, shrank, grew or could not be read).
    bool Failed() const { return failed_; }
    // Stops the image generator (after a cancel or a recorder failure).
    void Cancel();

private:
    void AwaitBytes(size_t wanted);

    friend HRESULT StartImage(StagedTree& staged, const DiscLayout& layout, FileRunLedger* ledger,
                              std::unique_ptr<GeneratedImage>* source);
    struct burn_source* source_ = nullptr;
    uint64_t size_ = 0;
    uint64_t done_ = 0;
    bool failed_ = false;
    bool cancelled_ = false;
    double bytesPerMicrosecond_ = 0;  // the generator's pace during the last pause of a wait
    FileRunLedger* ledger_ = nullptr;
    // The staged image's slot, which holds readAhead_ while libisofs writes.
    FileRunSlot* slot_ = nullptr;
    std::unique_ptr<StreamReadAhead> readAhead_;
    JolietVolumeId volumeId_;
    Iso9660Renaming iso9660Renaming_;
    // The large files' place at the end of the image, when they were laid out there.
    PlannedTail tail_;
    bool tailTaken_ = false;
    uint64_t directoriesEnd_ = 0;  // where the files' bytes begin, after every directory
};

// Lays out the staged tree with the disc's settings and starts producing the image. Boot image and
// catalog are added for this recording only; FinishImage takes them away again. With a ledger (the
// recording's, which outlives the image), large files' bytes are left to the recorder (file_runs.h):
// the ledger is lent to the staged image's streams until FinishImage.
HRESULT StartImage(StagedTree& staged, const DiscLayout& layout, FileRunLedger* ledger,
                   std::unique_ptr<GeneratedImage>* source);
void FinishImage(StagedTree& staged);
