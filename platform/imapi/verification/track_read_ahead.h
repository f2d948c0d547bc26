// The written track read in order, a range at a time, on a thread of its own that keeps a few
// ranges ahead of the comparison: reading the disc and taking each block's share of the track's
// digests there overlaps with reading the sources and comparing on the caller's thread. The
// blocks of runs (track_digests.h) are left out of the shares: the comparison adds them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/imapi/verification/disc_data_source.h"
#include "platform/imapi/verification/track_digests.h"

class TrackReadAhead {
public:
    // Large reads keep a drive streaming; a cancel is still heard after each range.
    static constexpr int64_t kRangeBlocks = 512;

    struct Range {
        std::vector<uint8_t> bytes;
        int64_t first = 0;
        int64_t count = 0;
        int64_t failedBlock = -1;  // the block that could not be read, or -1 when all were
    };

    // Each block's share goes into `found`, whose units before a range's end the caller may use
    // (and change) once that range is handed over.
    TrackReadAhead(DiscBlocks& disc, const TrackDigests& digests, std::vector<uint64_t>& found);
    // Stops the reading (after the read under way) and waits for it.
    ~TrackReadAhead();
    TrackReadAhead(const TrackReadAhead&) = delete;
    TrackReadAhead& operator=(const TrackReadAhead&) = delete;

    // The next range of the track, read and digested; it stays the caller's until the next call.
    // Null past the track's end or after a range that could not be read.
    const Range* Next();

private:
    static constexpr size_t kRanges = 3;

    void Work();
    bool Fill(Range& range, int64_t first);

    DiscBlocks& disc_;
    const TrackDigests& digests_;
    std::vector<uint64_t>& found_;
    Range ranges_[kRanges];
    size_t run_ = 0;  // the first run that may hold blocks still to be read

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t filled_ = 0;    // ranges read so far
    size_t taken_ = 0;     // ranges handed over (the last of them still in use)
    bool finished_ = false;  // no more ranges will be filled
    bool stop_ = false;
    bool threaded_ = false;
    std::thread worker_;
};
