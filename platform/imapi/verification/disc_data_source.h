// The disc as written, read through its recorder, for libisofs's reader and for the comparison of
// file contents. Blocks are read a window at a time, since libisofs asks for one at a time and a
// folder's records lie in consecutive blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/imapi/iso/libisofs_api.h"
#include "platform/imapi/recorder_device.h"

class DiscBlocks {
public:
    static constexpr int64_t kBlockBytes = 2048;

    // `stop` is asked before each window is read for libisofs's reader, which itself never asks
    // whether to go on: true ends the reading there.
    DiscBlocks(RecorderDevice& device, std::function<bool()> stop) : device_(device), stop_(std::move(stop)) {}

    // Reads `count` blocks from `first`; false when one cannot be read, and *failedBlock says which.
    bool Read(int64_t first, int64_t count, uint8_t* buffer, int64_t* failedBlock);
    // One block, through the read-ahead window.
    bool ReadBlock(int64_t block, uint8_t* buffer);
    // The first block libisofs's reader could not read, or -1.
    int64_t FirstFailedBlock() const { return firstFailed_; }
    // Whether the reading was stopped on request.
    bool Stopped() const { return stopped_; }

    RecorderDevice& device() { return device_; }

private:
    static constexpr int64_t kWindowBlocks = 32;

    RecorderDevice& device_;
    std::function<bool()> stop_;
    bool stopped_ = false;
    std::vector<uint8_t> window_;
    int64_t windowFirst_ = 0;
    int64_t windowCount_ = 0;
    int64_t firstFailed_ = -1;
};

// A data source for iso_image_import reading through `blocks`, which must outlive it; one
// reference for the caller (iso_data_source_unref).
IsoDataSource* NewDiscDataSource(DiscBlocks& blocks);
