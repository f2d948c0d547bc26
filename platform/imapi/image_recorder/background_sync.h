// Flushes the new image to stable storage on a thread of its own while it is being written.
//
// Starting writeback (sync_file_range) puts the bytes on their way to the device, but a device with
// a volatile write cache (most disks, and every virtual disk whose host caches its file) holds them
// there until it is told to flush, and the final fsync then waits for the whole image at once. A
// flush each time enough new bytes are written lets the device store them beside the generation,
// so that the final fsync finds little left to do.
//
// A failed flush is kept and answered by Failure(): the kernel reports a writeback error to one
// sync of a descriptor only, so the final fsync would not see it again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class BackgroundSync {
public:
    // Flushes the file; answers 0 or an errno value.
    using Flush = std::function<int()>;
    static constexpr uint64_t kDefaultEvery = 32ull << 20;

    explicit BackgroundSync(int fd);
    BackgroundSync(Flush flush, uint64_t every);
    ~BackgroundSync();  // waits for a flush under way, then stops
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    // Counts bytes written to the file; wakes the thread once `every` bytes have come since the
    // last flush began. Safe from any thread.
    void Wrote(uint64_t bytes);
    // Waits for a flush under way and stops flushing; answers the first failed flush's errno, or 0.
    int Stop();
    // The first failed flush's errno so far, or 0.
    int Failure();

private:
    void Work();

    Flush flush_;
    uint64_t every_;
    std::mutex lock_;
    std::condition_variable wake_;
    uint64_t unflushed_ = 0;
    int failure_ = 0;
    bool stop_ = false;
    std::thread worker_;
};
