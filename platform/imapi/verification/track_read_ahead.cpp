#include "platform/imapi/verification/track_read_ahead.h"

#include <algorithm>
#include <system_error>

namespace {

constexpr int64_t kBlock = TrackDigests::kBlockBytes;

}  // namespace

TrackReadAhead::TrackReadAhead(DiscBlocks& disc, const TrackDigests& digests, std::vector<uint64_t>& found)
    : disc_(disc), digests_(digests), found_(found) {
    for (Range& range : ranges_) range.bytes.resize(static_cast<size_t>(kRangeBlocks * kBlock));
    try {
        worker_ = std::thread([this] { Work(); });
        threaded_ = true;
    } catch (const std::system_error&) {
        // No thread to spare: each range is read when it is asked for.
    }
}

TrackReadAhead::~TrackReadAhead() {
    if (!threaded_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

const TrackReadAhead::Range* TrackReadAhead::Next() {
    if (!threaded_) {
        if (finished_) return nullptr;
        // Nothing runs beside the caller: the range is read here, into the one slot.
        Range& range = ranges_[0];
        const int64_t first = static_cast<int64_t>(taken_) * kRangeBlocks;
        if (first >= digests_.Blocks()) return nullptr;
        ++taken_;
        finished_ = !Fill(range, first);
        return &range;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The range handed over last is free again.
    ++taken_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return filled_ >= taken_ || finished_; });
    if (filled_ < taken_) return nullptr;
    return &ranges_[(taken_ - 1) % kRanges];
}

void TrackReadAhead::Work() {
    for (int64_t first = 0; first < digests_.Blocks(); first += kRangeBlocks) {
        size_t slot;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A slot is free once the range before it in the ring was handed over and given back.
            changed_.wait(lock, [this] { return stop_ || filled_ + 1 < taken_ + kRanges; });
            if (stop_) break;
            slot = filled_ % kRanges;
        }
        const bool read = Fill(ranges_[slot], first);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++filled_;
        }
        changed_.notify_all();
        if (!read) break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

// Reads the range from `first` and adds its blocks' shares; false when a block could not be read.
bool TrackReadAhead::Fill(Range& range, int64_t first) {
    range.first = first;
    range.count = std::min(kRangeBlocks, digests_.Blocks() - first);
    range.failedBlock = -1;
    if (!disc_.Read(first, range.count, range.bytes.data(), &range.failedBlock)) return false;
    const auto& runs = digests_.Runs();
    for (int64_t block = first; block < first + range.count;) {
        while (run_ < runs.size() && static_cast<int64_t>(runs[run_].first) + runs[run_].second <= block) ++run_;
        if (run_ < runs.size() && static_cast<int64_t>(runs[run_].first) <= block) {
            block = static_cast<int64_t>(runs[run_].first) + runs[run_].second;  // the comparison adds these
            continue;
        }
        found_[TrackDigests::UnitOf(block)] ^=
            TrackDigests::BlockShare(block, range.bytes.data() + (block - first) * kBlock);
        ++block;
    }
    return true;
}
