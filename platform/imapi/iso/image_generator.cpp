#include "platform/imapi/iso/image_generator.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/diagnostics.h"
#include "platform/imapi/file_runs.h"
#include "platform/imapi/iso/el_torito.h"
#include "platform/imapi/iso/extent_alignment.h"
#include "platform/imapi/iso/iso_errors.h"
#include "platform/imapi/iso/iso_library.h"
#include "platform/imapi/iso/joliet_names.h"
#include "platform/imapi/iso/libisofs_api.h"
#include "platform/imapi/iso/reader_attributes.h"

namespace {

constexpr size_t kFifoBlocks = 1024;  // 2 MB
// The first pause of a wait, before the generator's pace is known, and the bounds of the others:
// short enough that a reader never leaves the buffer full for long, long enough to be worth a wake.
constexpr int kPollMicroseconds = 200;
constexpr int kMinPollMicroseconds = 100;
constexpr int kMaxPollMicroseconds = 1000;

HRESULT FailWith(const std::string& what, int result) {
    ReportIsoMessages();
    ReportDiagnostic(what, IsoErrorText(result));
    return ImapiErrorFromIso(result);
}

IsoWriteOpts* MakeWriteOptions() {
    IsoWriteOpts* options = nullptr;
    if (iso_write_opts_new(&options, 0) < 0) return nullptr;
    // Level 3 keeps files of 4 GiB and more (in several extents) instead of refusing them.
    iso_write_opts_set_iso_level(options, 3);
    // Rock Ridge gives POSIX readers names, permissions and dates; Joliet serves Windows readers.
    iso_write_opts_set_rockridge(options, 1);
    iso_write_opts_set_joliet(options, 1);
    // Nothing is dropped or cut: deep and long paths, names up to 103 characters, characters
    // outside the basic plane, and names without a dot stay as they are.
    iso_write_opts_set_allow_deep_paths(options, 1);
    iso_write_opts_set_allow_longer_paths(options, 1);
    iso_write_opts_set_joliet_longer_paths(options, 1);
    iso_write_opts_set_joliet_long_names(options, 1);
    iso_write_opts_set_joliet_utf16(options, 1);
    iso_write_opts_set_no_force_dots(options, 2);
    iso_write_opts_set_omit_version_numbers(options, 2);
    // Directory records of both trees carry each entry's own modification time, not the burn's.
    iso_write_opts_set_dir_rec_mtime(options, 3);
    // A ring buffer several times larger than one read lets the generator run ahead while the
    // recorder writes.
    iso_write_opts_set_fifo_size(options, kFifoBlocks);
    return options;
}

}  // namespace

GeneratedImage::~GeneratedImage() {
    if (source_) {
        if (done_ < size_) Cancel();
        if (--source_->refcount < 1) {
            // Waits for libisofs's writer thread to end.
            source_->free_data(source_);
            free(source_);
        }
        // The image was complete without what libisofs was stopped from producing.
        if (tailTaken_) ReportIsoMessagesAfterCancel();
    }
    // No stream opens after the writer: the read-ahead's threads are stopped and joined.
    if (slot_) {
        slot_->LendReadAhead(nullptr);
        slot_->Release();
    }
    readAhead_.reset();
}

bool GeneratedImage::TakeFileRun(const uint8_t* block, FileRun* run) {
    return ledger_ && ledger_->Take(block, kFileRunMarkerBytes, run);
}

uint64_t GeneratedImage::TailOffset() const {
    return tail_.Empty() ? size_ : tail_.FirstBlock() * FileRun::kBlockBytes;
}

ImageTail* GeneratedImage::TakeTail() {
    if (tail_.Empty() || tailTaken_ || failed_ || done_ < directoriesEnd_ || done_ > TailOffset() ||
        !tail_.Confirmed(size_ / FileRun::kBlockBytes))
        return nullptr;
    tailTaken_ = true;
    if (done_ == TailOffset()) Cancel();
    return &tail_;
}

void GeneratedImage::Cancel() {
    if (cancelled_ || !source_) return;
    cancelled_ = true;
    if (source_->version >= 1 && source_->cancel) source_->cancel(source_);
}

// libisofs adds to its ring buffer 2 KB at a time and wakes a waiting reader on each addition; a
// reader that blocks on an empty buffer is woken (and its thread switched in) for every block.
// Waiting here until a read's worth is ready lets each read take it in one go. libisofs has no way
// to tell a reader that its buffer holds enough (its only waits are that blocking read and this
// status), so the wait polls: a plain blocking read instead took 1.51-1.56 s for the 635 MB tree of
// bench/large_folders.sh where this takes 1.46-1.48 s. Each pause lasts about as long as the
// generator needs for what is missing, at the pace it kept during the pause before, so that a
// read's worth takes a few pauses rather than one every fifth of a millisecond (on that tree, about
// 390 pauses where fixed ones took 1,200, and 40 % fewer thread switches); longer bounds than a
// millisecond let the buffer fill and the generator stop while the reader slept.
void GeneratedImage::AwaitBytes(size_t wanted) {
    using Clock = std::chrono::steady_clock;
    size_t before = 0;
    Clock::time_point asleep;
    bool paused = false;
    for (;;) {
        size_t capacity = 0;
        size_t free = 0;
        if (iso_ring_buffer_get_status(source_, &capacity, &free) != 1) return;  // ended: the read tells how
        const size_t held = capacity - free;
        const size_t enough = std::min(wanted, capacity / 2);
        if (held >= enough) return;
        const Clock::time_point now = Clock::now();
        if (paused && held > before) {
            const double micros = std::chrono::duration<double, std::micro>(now - asleep).count();
            bytesPerMicrosecond_ = static_cast<double>(held - before) / std::max(micros, 1.0);
        }
        double pause = kPollMicroseconds;
        if (bytesPerMicrosecond_ > 0) pause = static_cast<double>(enough - held) / bytesPerMicrosecond_;
        pause = std::min<double>(std::max<double>(pause, kMinPollMicroseconds), kMaxPollMicroseconds);
        before = held;
        asleep = now;
        paused = true;
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(pause)));
    }
}

int64_t GeneratedImage::Read(uint8_t* buffer, size_t size) {
    if (done_ >= size_) return 0;
    uint64_t wanted = size;
    if (wanted > size_ - done_) wanted = size_ - done_;
    if (wanted > (INT_MAX & ~2047)) wanted = INT_MAX & ~2047;
    AwaitBytes(static_cast<size_t>(wanted));
    int count = source_->read_xt(source_, buffer, static_cast<int>(wanted));
    // libisofs shows a write it had to give up as an early end.
    if (count <= 0) {
        failed_ = true;
        return -1;
    }
    volumeId_.Patch(done_, buffer, static_cast<size_t>(count));
    iso9660Renaming_.Patch(done_, buffer, static_cast<size_t>(count));
    tail_.Pass(done_, buffer, static_cast<size_t>(count));
    done_ += static_cast<uint64_t>(count);
    // The recorder copies the tail in itself: libisofs need not produce it.
    if (tailTaken_ && done_ >= TailOffset()) Cancel();
    return count;
}

HRESULT StartImage(StagedTree& staged, const DiscLayout& layout, FileRunLedger* ledger,
                   std::unique_ptr<GeneratedImage>* source) {
    EnsureIsoLibrary();
    ReportIsoMessages();
    IsoImage* image = staged.Attach();
    iso_image_set_volume_id(image, layout.volumeName.c_str());
    if (layout.bootable) {
        HRESULT hr = AddBootImage(image, layout);
        if (FAILED(hr)) return hr;
    }
    // Sources may have changed since they were staged; the image must describe them as they are now.
    int result = iso_image_update_sizes(image);
    if (result < 0) return FailWith("cannot lay out the image", result);
    SetReaderAttributes(iso_image_get_root(image));
    NameJolietTree(image, &staged.jolietCopies());
    IsoWriteOpts* options = MakeWriteOptions();
    if (!options) return E_OUTOFMEMORY;
    // libisofs starts writing, and opening files, at once.
    std::unique_ptr<GeneratedImage> created(new GeneratedImage());
    created->ledger_ = ledger;
    // The image's streams find the ledger through the image, for this recording only.
    staged.fileRuns().Lend(ledger);
    created->volumeId_ = JolietVolumeId(layout.volumeName);
    created->iso9660Renaming_.Plan(image, options);
    // Only a recorder that copies files in itself takes an image's tail, and can make shared
    // extents of its files.
    const bool sorted = ledger != nullptr;
    if (sorted) created->tail_ = PlaceLargeFilesLast(image, options, layout.alignLargeFiles);
    // Small files are read ahead of the writer from now on, while libisofs lays the image out.
    created->slot_ = staged.fileRuns().Acquire();
    created->readAhead_ = std::make_unique<StreamReadAhead>(image, sorted);
    created->slot_->LendReadAhead(created->readAhead_.get());
    struct burn_source* burnSource = nullptr;
    result = iso_image_create_burn_source(image, options, &burnSource);
    uint32_t dataStart = 0;
    const bool started = result >= 0 && iso_write_opts_get_data_start(options, &dataStart, 0) == 1;
    iso_write_opts_free(options);
    if (result < 0) return FailWith("cannot lay out the image", result);
    created->source_ = burnSource;
    created->size_ = static_cast<uint64_t>(burnSource->get_size(burnSource));
    created->tail_.AnchorAtEnd(created->size_ / FileRun::kBlockBytes);
    // Every directory comes before the files' bytes: past their start, the tail can be vouched for.
    created->directoriesEnd_ = started ? dataStart * FileRun::kBlockBytes : created->size_;
    *source = std::move(created);
    return S_OK;
}

void FinishImage(StagedTree& staged) {
    IsoImage* image = staged.image();
    // Returned before the recording lets its ledger go; a stream opened later reads its file itself.
    staged.fileRuns().Lend(nullptr);
    RemoveJolietCopies(&staged.jolietCopies());
    RemoveBootImage(image);
    RemoveAlignmentFillers(image);
    staged.Detach();
    ReportIsoMessages();
}
