// A digest of every block that streamed to the recorder, kept while the disc is written, so that
// -verify can read the whole track back and find any block the medium holds differently: volume
// descriptors, path tables, folders, the boot catalog and padding as well as files' bytes.
//
// Memory is bounded: the first 64 MiB of the track (where libisofs puts every structure of a disc
// of any usual tree) keep one 8-byte digest per block, so a difference there is named to the block;
// the rest one per 64 KiB. Blocks a recorder copies itself (file runs, file_runs.h) never stream
// through here: each run is kept with the stamp of the file the kernel copied it from, and its
// digest is taken at verification from that file's bytes, read then for the comparison with the
// sources anyway, if the file still has that stamp (track_comparison.h). For a 50 GB disc: 256 KiB
// of block digests, 6.1 MiB of chunk digests and at most 9.2 MiB of runs (files of 64 KiB or more:
// 12 bytes each, with a 4-byte digest of the stamp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/imapi/file_runs.h"
#include "platform/imapi/recorder_device.h"

class TrackDigests {
public:
    static constexpr int64_t kBlockBytes = 2048;
    static constexpr int64_t kFineBlocks = 32768;  // the first 64 MiB, digest per block
    static constexpr int64_t kCoarseBlocks = 32;   // then one digest per 64 KiB

    // The digest unit that holds `block`, and the blocks of a unit.
    static size_t UnitOf(int64_t block);
    static int64_t UnitFirstBlock(size_t unit);
    static int64_t UnitBlocks(size_t unit);
    // One block's share of its unit's digest: the unit's digest is the XOR of its blocks' shares,
    // so a block can be taken out again once it turns out to be a run's.
    static uint64_t BlockShare(int64_t block, const uint8_t* bytes);

    // Adds the blocks from `firstBlock` (whole blocks only).
    void AddBlocks(int64_t firstBlock, const uint8_t* bytes, size_t count);
    // The blocks of a run, whose streamed bytes (`first` holds the first block's) are no part of
    // the disc: taken out of the digests. `stamp` (null when unknown) is its file's as copied.
    void LeaveOutRun(int64_t firstBlock, int64_t blocks, const uint8_t* first, const FileStamp* stamp);
    // The image's tail (file_runs.h) from `firstBlock` to `endBlock`, none of which streamed: its
    // files' runs are left out, and the blocks between them are zeros.
    void AddTail(int64_t firstBlock, int64_t endBlock, const ImageTail& tail);

    // The volume descriptor set as it streamed (blocks 16 to 47): what the disc's structures were
    // meant to be, when a descriptor on the disc is the block that differs.
    const std::vector<uint8_t>& Descriptors() const { return descriptors_; }
    static constexpr int64_t kFirstDescriptor = 16;
    static constexpr int64_t kDescriptorBlocks = 32;

    bool InRun(int64_t block) const;
    // The run that holds `block`, or -1; and the digest of the stamp of a run's file as it was
    // copied (0 when it was not known).
    int64_t RunAt(int64_t block) const;
    uint32_t RunStamp(int64_t run) const { return runStamps_[static_cast<size_t>(run)]; }
    // A stamp's digest, never 0. Two stamps of one file alike by chance (one in four billion) would
    // only make a changed source's blocks be named as the disc's difference as well as the source's.
    static uint32_t StampDigest(const FileStamp& stamp);
    // The runs left out, in track order (first block, count).
    const std::vector<std::pair<uint32_t, uint32_t>>& Runs() const { return runs_; }
    const std::vector<uint64_t>& Units() const { return units_; }
    int64_t Blocks() const { return blocks_; }

private:
    std::vector<uint64_t> units_;
    std::vector<std::pair<uint32_t, uint32_t>> runs_;
    std::vector<uint32_t> runStamps_;
    std::vector<uint8_t> descriptors_;
    int64_t blocks_ = 0;     // blocks added so far
    int64_t runEnd_ = 0;     // blocks before this one may be in the last run
};

// The image as the recorder reads it, with every block it hands over digested on the way.
class DigestingSource : public ImageSource {
public:
    DigestingSource(ImageSource& inner, TrackDigests& digests) : inner_(inner), digests_(digests) {}
    uint64_t Size() const override { return inner_.Size(); }
    int64_t Read(uint8_t* buffer, size_t size) override;
    bool TakeFileRun(const uint8_t* block, FileRun* run) override;
    void FileRunFailed() override { inner_.FileRunFailed(); }
    uint64_t TailOffset() const override { return inner_.TailOffset(); }
    ImageTail* TakeTail() override;

private:
    // Where the last few reads put their bytes, to tell the track offset of a block the recorder
    // asks about (it asks about blocks of its own buffer, filled by these reads).
    struct Placed {
        const uint8_t* at;
        size_t size;
        uint64_t offset;
    };
    static constexpr size_t kRemembered = 16;

    void AddTailOnceReached();

    ImageSource& inner_;
    TrackDigests& digests_;
    uint64_t offset_ = 0;
    std::deque<Placed> placed_;
    ImageTail* tail_ = nullptr;  // handed over, its blocks not yet added
};
