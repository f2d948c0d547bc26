/*
 * Builds the digests of a track from per-block hashes combined by XOR, so that a block's share can
 * be removed by adding it again. DigestingSource passes the recorder's reads through to AddBlocks,
 * has LeaveOutRun drop the blocks of file runs, and calls AddTail once the reads arrive at the
 * tail. Blocks and runs have to come in track order, because the descriptors are gathered front to
 * back and the runs are searched as a sorted list.
 */
#include "platform/imapi/verification/track_digests.h"

#include <algorithm>
#include <cstring>

namespace {

// This multiplier and kMix are odd, so multiplying by either modulo 2^64 keeps different words
// different.
constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
constexpr uint64_t kMix = 0xbf58476d1ce4e5b9ull;

const uint8_t kZeroBlock[TrackDigests::kBlockBytes] = {};

// `by` must lie between 1 and 63, as a shift by 64 is undefined.
uint64_t Rotate(uint64_t value, int by) { return value << by | value >> (64 - by); }

// Four independent lanes, so that the multiplications overlap: several GB/s, far above any disc.
uint64_t HashBlock(uint64_t seed, const uint8_t* bytes) {
    uint64_t lanes[4] = {seed ^ kMultiplier, seed + kMix, Rotate(seed, 17) ^ kMix, ~seed};
    for (size_t at = 0; at < TrackDigests::kBlockBytes; at += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            uint64_t word;
            memcpy(&word, bytes + at + 8 * lane, sizeof word);
            lanes[lane] = Rotate(lanes[lane] ^ (word * kMultiplier), 29) * kMix;
        }
    }
    // The differing rotations keep lanes that happen to be equal from cancelling out.
    uint64_t hash = lanes[0] ^ Rotate(lanes[1], 13) ^ Rotate(lanes[2], 29) ^ Rotate(lanes[3], 43);
    hash ^= hash >> 31;
    hash *= kMultiplier;
    return hash ^ hash >> 29;
}

}  // namespace

// Block 32767 is unit 32767; blocks 32768 to 32799 share unit 32768, and block 32800 begins unit
// 32769.
size_t TrackDigests::UnitOf(int64_t block) {
    if (block < kFineBlocks) return static_cast<size_t>(block);
    return static_cast<size_t>(kFineBlocks + (block - kFineBlocks) / kCoarseBlocks);
}

int64_t TrackDigests::UnitFirstBlock(size_t unit) {
    const int64_t index = static_cast<int64_t>(unit);
    return index < kFineBlocks ? index : kFineBlocks + (index - kFineBlocks) * kCoarseBlocks;
}

// The nominal size, which for the last unit may reach past the end of the track.
int64_t TrackDigests::UnitBlocks(size_t unit) { return static_cast<int64_t>(unit) < kFineBlocks ? 1 : kCoarseBlocks; }

// The block's number seeds the hash: without it, two zero blocks in one unit would cancel out, and
// two swapped blocks would go unnoticed.
uint64_t TrackDigests::BlockShare(int64_t block, const uint8_t* bytes) {
    return HashBlock(static_cast<uint64_t>(block) * kMix, bytes);
}

void TrackDigests::AddBlocks(int64_t firstBlock, const uint8_t* bytes, size_t count) {
    for (size_t at = 0; at + kBlockBytes <= count; at += kBlockBytes) {
        const int64_t block = firstBlock + static_cast<int64_t>(at / kBlockBytes);
        blocks_ = std::max(blocks_, block + 1);
        const size_t unit = UnitOf(block);
        if (units_.size() <= unit) units_.resize(unit + 1, 0);
        // Taken only when it is the next one expected: block 17 needs exactly 2048 bytes gathered
        // before it.
        if (block >= kFirstDescriptor && block < kFirstDescriptor + kDescriptorBlocks &&
            descriptors_.size() == static_cast<size_t>((block - kFirstDescriptor) * kBlockBytes))
            descriptors_.insert(descriptors_.end(), bytes + at, bytes + at + kBlockBytes);
        // A run's block has its unit and is counted in blocks_, but adds no share. Comparing with
        // runEnd_ first spares the search for blocks past the last run.
        if (block < runEnd_ && InRun(block)) continue;
        units_[unit] ^= BlockShare(block, bytes + at);
    }
}

// Shares come out only if hashed from the same bytes that went in, hence `first` for the first
// block and zeros for the others. runs_ and runStamps_ grow together, so one index serves both.
void TrackDigests::LeaveOutRun(int64_t firstBlock, int64_t blocks, const uint8_t* first, const FileStamp* stamp) {
    runs_.emplace_back(static_cast<uint32_t>(firstBlock), static_cast<uint32_t>(blocks));
    runStamps_.push_back(stamp ? StampDigest(*stamp) : 0);
    runEnd_ = firstBlock + blocks;
    // Blocks of the run that were added already: its first (the marker) and the zeros after it
    // that came in the same reads.
    for (int64_t block = firstBlock; block < std::min(runEnd_, blocks_); ++block)
        units_[UnitOf(block)] ^= BlockShare(block, block == firstBlock ? first : kZeroBlock);
}

void TrackDigests::AddTail(int64_t firstBlock, int64_t endBlock, const ImageTail& tail) {
    int64_t block = firstBlock;
    for (size_t file = 0; file < tail.Files(); ++file) {
        const int64_t start = static_cast<int64_t>(tail.FileOffset(file) / kBlockBytes);
        for (; block < start; ++block) AddBlocks(block, kZeroBlock, kBlockBytes);
        const int64_t blocks = static_cast<int64_t>((tail.FileBytes(file) + kBlockBytes - 1) / kBlockBytes);
        // No first block is needed, as none of this run was added: blocks_ has not passed `start`.
        LeaveOutRun(start, blocks, nullptr, tail.FileStampAt(file));
        block = start + blocks;
    }
    for (; block < endBlock; ++block) AddBlocks(block, kZeroBlock, kBlockBytes);
    // The last blocks may be a run's, which AddBlocks never saw.
    blocks_ = std::max(blocks_, endBlock);
    // A last unit made up of run blocks alone still needs its entry, at 0.
    if (endBlock > 0 && units_.size() < UnitOf(endBlock - 1) + 1) units_.resize(UnitOf(endBlock - 1) + 1, 0);
}

bool TrackDigests::InRun(int64_t block) const { return RunAt(block) >= 0; }

int64_t TrackDigests::RunAt(int64_t block) const {
    // The largest count places the key after a run that starts at this very block, so stepping
    // back finds the last run starting at or before it. With 50 blocks from 100, block 149 is
    // inside and 150 is not.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), std::make_pair(static_cast<uint32_t>(block), UINT32_MAX));
    if (after == runs_.begin()) return -1;
    --after;
    if (block >= static_cast<int64_t>(after->first) + after->second) return -1;
    return after - runs_.begin();
}

uint32_t TrackDigests::StampDigest(const FileStamp& stamp) {
    uint64_t hash = stamp.size * kMultiplier;
    for (int64_t part : {int64_t{stamp.modified.tv_sec}, int64_t{stamp.modified.tv_nsec}, int64_t{stamp.changed.tv_sec},
                         int64_t{stamp.changed.tv_nsec}})
        hash = Rotate(hash ^ static_cast<uint64_t>(part), 31) * kMix;
    const uint32_t digest = static_cast<uint32_t>(hash >> 32);
    // 0 is kept for a run whose stamp was unknown.
    return digest ? digest : 1;
}

int64_t DigestingSource::Read(uint8_t* buffer, size_t size) {
    const int64_t count = inner_.Read(buffer, size);
    if (count <= 0) return count;
    // The division relies on reads that begin on a block boundary.
    digests_.AddBlocks(static_cast<int64_t>(offset_ / TrackDigests::kBlockBytes), buffer, static_cast<size_t>(count));
    placed_.push_back({buffer, static_cast<size_t>(count), offset_});
    if (placed_.size() > kRemembered) placed_.pop_front();
    offset_ += static_cast<uint64_t>(count);
    AddTailOnceReached();
    return count;
}

ImageTail* DigestingSource::TakeTail() {
    ImageTail* tail = inner_.TakeTail();
    tail_ = tail;
    AddTailOnceReached();
    return tail;
}

// The tail's blocks follow the last block read before it, and only then: the digests take blocks
// in order.
void DigestingSource::AddTailOnceReached() {
    // Called after reads and after TakeTail, since either may come last; clearing tail_ below
    // keeps the tail from being added twice.
    if (!tail_ || offset_ != TailOffset()) return;
    digests_.AddTail(static_cast<int64_t>(offset_ / TrackDigests::kBlockBytes),
                     static_cast<int64_t>(Size() / TrackDigests::kBlockBytes), *tail_);
    tail_ = nullptr;
}

bool DigestingSource::TakeFileRun(const uint8_t* block, FileRun* run) {
    if (!inner_.TakeFileRun(block, run)) return false;
    // The latest read that holds the block tells where it is on the track.
    for (auto placed = placed_.rbegin(); placed != placed_.rend(); ++placed) {
        if (block < placed->at || block >= placed->at + placed->size) continue;
        // A block 4096 bytes into a read from offset 65536 lies at 69632, which is track block 34.
        const uint64_t offset = placed->offset + static_cast<uint64_t>(block - placed->at);
        digests_.LeaveOutRun(static_cast<int64_t>(offset / TrackDigests::kBlockBytes),
                             static_cast<int64_t>(run->Blocks()), block, run->Stamped() ? &run->Stamp() : nullptr);
        break;
    }
    return true;
}
