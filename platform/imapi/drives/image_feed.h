// A libburn data source that reads the engine's ImageSource. libburn (or its fifo thread) reads it
// while the writing thread polls, so the feed is shared: the writer detaches it before the
// ImageSource goes away, and a read after that fails instead of touching it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/imapi/drives/libburn_api.h"
#include "platform/imapi/recorder_device.h"

class ImageFeed {
public:
    // A new burn_source with one reference (ours), reading `source`.
    static burn::burn_source* Create(ImageSource& source);
    static ImageFeed* Of(burn::burn_source* source);

    // Forgets the ImageSource; waits for a read in progress.
    void Detach();
    // The image could not be read to its announced end.
    bool Failed() const { return failed_; }
    // Every byte of the image was handed out.
    bool Complete();
    // Not a byte was asked for: the image can still be fed from its start to another write.
    bool Untouched();

private:
    explicit ImageFeed(ImageSource& source);
    int Read(unsigned char* buffer, int size);
    int ReadLocked(unsigned char* buffer, int size);
    off_t Size() const;
    int SetSize(off_t size);

    static int ReadCallback(burn::burn_source* source, unsigned char* buffer, int size);
    static off_t SizeCallback(burn::burn_source* source);
    static int SetSizeCallback(burn::burn_source* source, off_t size);
    static void FreeCallback(burn::burn_source* source);

    std::mutex mutex_;
    ImageSource* source_;
    const uint64_t size_;
    uint64_t delivered_ = 0;
    std::atomic<off_t> fixedSize_{0};
    std::atomic<bool> failed_{false};
};
