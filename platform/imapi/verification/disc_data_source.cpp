/*
 * Reads a disc through its recorder device and presents it to libisofs as a data source. Read
 * passes a run of blocks straight through, while ReadBlock answers single blocks from a window
 * that is refilled from the block asked for whenever that lies outside it. The libisofs callbacks
 * reach the DiscBlocks through the source's data pointer, which is borrowed, so it must outlive
 * the source.
 */
#include "platform/imapi/verification/disc_data_source.h"

#include <cstdlib>
#include <cstring>

bool DiscBlocks::Read(int64_t first, int64_t count, uint8_t* buffer, int64_t* failedBlock) {
    int64_t done = 0;
    // With first 100, count 8 and done 3, the failed block is 103; a done outside the range falls
    // back to 100.
    if (SUCCEEDED(device_.ReadBack(first, count, buffer, &done))) return true;
    *failedBlock = first + (done >= 0 && done < count ? done : 0);
    return false;
}

bool DiscBlocks::ReadBlock(int64_t block, uint8_t* buffer) {
    if (block < windowFirst_ || block >= windowFirst_ + windowCount_) {
        if (stopped_ || (stop_ && stop_())) {
            // A stop is remembered, so every later miss fails without asking again; blocks in the
            // window are still served.
            stopped_ = true;
            return false;
        }
        window_.resize(static_cast<size_t>(kWindowBlocks * kBlockBytes));
        int64_t done = 0;
        HRESULT hr = device_.ReadBack(block, kWindowBlocks, window_.data(), &done);
        // A window that runs past the end of the disc still holds the blocks before it.
        windowFirst_ = block;
        // If 10 blocks from 1000 on could be read, 1000 to 1009 are served, and asking for 1010
        // starts a new read.
        windowCount_ = SUCCEEDED(hr) ? kWindowBlocks : done;
        if (windowCount_ <= 0) {
            windowCount_ = 0;
            // Only the first failure is kept; later ones do not overwrite it.
            if (firstFailed_ < 0) firstFailed_ = block;
            return false;
        }
    }
    memcpy(buffer, window_.data() + (block - windowFirst_) * kBlockBytes, static_cast<size_t>(kBlockBytes));
    return true;
}

namespace {

DiscBlocks* BlocksOf(IsoDataSource* source) { return static_cast<DiscBlocks*>(source->data); }

int OpenSource(IsoDataSource*) { return 1; }
int CloseSource(IsoDataSource*) { return 1; }

int ReadSourceBlock(IsoDataSource* source, uint32_t lba, uint8_t* buffer) {
    return BlocksOf(source)->ReadBlock(lba, buffer) ? 1 : static_cast<int>(ISO_DATA_SOURCE_FAILURE);
}

void FreeSource(IsoDataSource*) {}

}  // namespace

IsoDataSource* NewDiscDataSource(DiscBlocks& blocks) {
    // Allocated with calloc, not new, because libisofs releases the struct with free() when its
    // last reference goes.
    auto* source = static_cast<IsoDataSource*>(calloc(1, sizeof(IsoDataSource)));
    if (!source) return nullptr;
    source->version = 0;
    source->refcount = 1;
    source->open = OpenSource;
    source->close = CloseSource;
    source->read_block = ReadSourceBlock;
    source->free_data = FreeSource;
    source->data = &blocks;
    return source;
}
