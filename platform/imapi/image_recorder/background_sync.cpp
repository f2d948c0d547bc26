#include "platform/imapi/image_recorder/background_sync.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

BackgroundSync::BackgroundSync(int fd)
    : BackgroundSync([fd] { return fdatasync(fd) == 0 ? 0 : errno; }, kDefaultEvery) {}

BackgroundSync::BackgroundSync(Flush flush, uint64_t every) : flush_(std::move(flush)), every_(every) {
    try {
        worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // No thread to spare: the final fsync stores the whole image, as it would without this.
    }
}

BackgroundSync::~BackgroundSync() { Stop(); }

void BackgroundSync::Wrote(uint64_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    unflushed_ += bytes;
    if (unflushed_ >= every_) wake_.notify_one();
}

int BackgroundSync::Stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
    return Failure();
}

int BackgroundSync::Failure() {
    std::lock_guard<std::mutex> hold(lock_);
    return failure_;
}

void BackgroundSync::Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return stop_ || unflushed_ >= every_; });
        if (stop_) return;
        unflushed_ = 0;
        hold.unlock();
        int error = flush_();
        hold.lock();
        // A file system that cannot flush this file says so again to the final fsync, which
        // judges it; only a real failure is kept.
        if (error == EINVAL || error == EROFS) return;
        if (error != 0) {
            if (failure_ == 0) failure_ = error;
            return;
        }
    }
}
