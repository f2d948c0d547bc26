/*
 * Copies queued file runs into the image one at a time, in queue order, on a worker thread or,
 * when none could be started, on the thread that calls Finish. Add and AddTail fill the queue,
 * CopyNext empties it, and lock_ guards the queue, the counters and the flags between them. Once
 * stop_ is set, by a failure, a cancel or the destructor, it stays set: later runs are refused and
 * queued ones are left uncopied.
 */
#include "platform/imapi/image_recorder/run_copier.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/imapi/image_recorder/file_run_copy.h"

namespace {

// How often a waiting caller looks for a cancel.
constexpr auto kCancelPoll = std::chrono::milliseconds(20);

}  // namespace

RunCopier::RunCopier(TemporaryImage& image) : image_(image) {
    try {
        worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // Finish copies on the caller's thread instead.
    }
}

RunCopier::~RunCopier() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock, so that the worker cannot miss it between testing its condition and
        // falling asleep.
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void RunCopier::Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        CopyNext(hold);
    }
}

void RunCopier::CopyNext(std::unique_lock<std::mutex>& hold) {
    Queued next = std::move(queue_.front());
    queue_.pop_front();
    copying_ = true;
    // The copy runs unlocked so that Add and Outstanding need not wait for it; the progress
    // callback also takes the lock itself and would deadlock otherwise.
    hold.unlock();
    uint64_t counted = 0;
    bool sourceFailed = false;
    HRESULT hr = S_OK;
    if (next.tail && !next.tail->Open(next.file, &next.run)) {
        hr = IMAPI_E_FILEACCESS;
        sourceFailed = true;
    }
    if (SUCCEEDED(hr))
        hr = CopyFileRun(
            next.run, image_, next.at,
            [&](uint64_t copied) {
                std::lock_guard<std::mutex> step(lock_);
                // `copied` is a running total, so only its growth is subtracted: for a run of 100
                // bytes, reports of 40 and 70 take off 40, then 30. The cap at next.bytes keeps
                // the unsigned count from wrapping.
                outstanding_ -= std::min(copied, next.bytes) - counted;
                counted = std::min(copied, next.bytes);
                return stop_;
            },
            &sourceFailed);
    next.run = FileRun();  // closed before the next is opened
    hold.lock();
    // Takes off whatever was not reported, so a failed or stopped run does not stay outstanding.
    outstanding_ -= next.bytes - counted;
    copying_ = false;
    // Only the first failure is kept, and sourceFailed_ always belongs to that one.
    if (FAILED(hr) && SUCCEEDED(failure_)) {
        failure_ = hr;
        sourceFailed_ = sourceFailed;
    }
    if (FAILED(hr)) stop_ = true;
    changed_.notify_all();
}

HRESULT RunCopier::CopyHere(const Cancelled& cancelled) {
    std::unique_lock<std::mutex> hold(lock_);
    while (!queue_.empty() && !stop_) {
        CopyNext(hold);
        hold.unlock();
        // Asked without the lock and only between runs, so a cancel waits for the current run to
        // end.
        const bool cancel = cancelled();
        hold.lock();
        if (cancel) {
            stop_ = true;
            return IMAPI_E_USERABORT;
        }
    }
    return stop_ && SUCCEEDED(failure_) ? IMAPI_E_USERABORT : failure_;
}

HRESULT RunCopier::WaitUntil(const std::function<bool()>& done, const Cancelled& cancelled) {
    std::unique_lock<std::mutex> hold(lock_);
    while (!done() && !stop_) {
        // This wakes early only for done(); a stop that leaves runs queued is noticed when the
        // poll interval ends.
        if (changed_.wait_for(hold, kCancelPoll, done)) break;
        hold.unlock();
        bool cancel = cancelled();
        hold.lock();
        if (cancel) {
            stop_ = true;
            changed_.notify_all();
            return IMAPI_E_USERABORT;
        }
    }
    return stop_ && SUCCEEDED(failure_) ? IMAPI_E_USERABORT : failure_;
}

HRESULT RunCopier::Add(FileRun run, uint64_t at) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stop_) return SUCCEEDED(failure_) ? IMAPI_E_USERABORT : failure_;
        // Read before the run is moved into the queue.
        const uint64_t bytes = run.Size();
        outstanding_ += bytes;
        queue_.push_back(Queued{std::move(run), at, bytes});
    }
    changed_.notify_all();
    return S_OK;
}

HRESULT RunCopier::AddTail(ImageTail& tail) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stop_) return SUCCEEDED(failure_) ? IMAPI_E_USERABORT : failure_;
        for (size_t file = 0; file < tail.Files(); ++file) {
            const uint64_t bytes = tail.FileBytes(file);
            outstanding_ += bytes;
            queue_.push_back(Queued{FileRun(), tail.FileOffset(file), bytes, &tail, file});
        }
    }
    changed_.notify_all();
    return S_OK;
}

HRESULT RunCopier::Finish(const Cancelled& cancelled) {
    if (!worker_.joinable()) return CopyHere(cancelled);
    // An empty queue is not enough, since the last run leaves it before its copy begins.
    return WaitUntil([this] { return queue_.empty() && !copying_; }, cancelled);
}

uint64_t RunCopier::Outstanding() {
    std::lock_guard<std::mutex> hold(lock_);
    return outstanding_;
}

HRESULT RunCopier::Failure() {
    std::lock_guard<std::mutex> hold(lock_);
    return failure_;
}

bool RunCopier::SourceFailed() {
    std::lock_guard<std::mutex> hold(lock_);
    return sourceFailed_;
}
