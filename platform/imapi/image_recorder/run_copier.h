// Copies file runs into the new image on a thread of its own, so that the kernel's copy of one
// file overlaps with the recorder taking the rest of the image from the image generator. The runs
// land at their own offsets, apart from everything else written, so the two never meet.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <imapi.h>

#include "platform/imapi/file_runs.h"

class TemporaryImage;

class RunCopier {
public:
    // Asked while the caller waits; true stops the copying (a cancel).
    using Cancelled = std::function<bool()>;

    explicit RunCopier(TemporaryImage& image);
    ~RunCopier();
    RunCopier(const RunCopier&) = delete;
    RunCopier& operator=(const RunCopier&) = delete;

    // Queues a run to be copied to `at`; answers the copying's failure, if there was one. The queue
    // needs no bound of its own: the ledger caps the run files open at once, queued ones included.
    HRESULT Add(FileRun run, uint64_t at);
    // Queues the files of an image's tail (file_runs.h), each opened only when its turn comes, so
    // that a tail of thousands of files holds one open at a time. `tail` must outlive the copier.
    HRESULT AddTail(ImageTail& tail);
    // Bytes queued and not yet copied.
    uint64_t Outstanding();
    // The first failure so far (S_OK when none), and whether it was a file that changed.
    HRESULT Failure();
    bool SourceFailed();
    // Waits until every queued run is copied; answers the first failure.
    HRESULT Finish(const Cancelled& cancelled);

private:
    struct Queued {
        FileRun run;  // a tail's file: opened when its turn comes
        uint64_t at;
        uint64_t bytes;  // counted as outstanding until copied
        ImageTail* tail = nullptr;
        size_t file = 0;
    };
    void Work();
    // Takes the next run off the queue and copies it, the lock let go meanwhile.
    void CopyNext(std::unique_lock<std::mutex>& hold);
    // Without a thread of its own, the waiting caller copies what is queued.
    HRESULT CopyHere(const Cancelled& cancelled);
    HRESULT WaitUntil(const std::function<bool()>& done, const Cancelled& cancelled);

    TemporaryImage& image_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
    uint64_t outstanding_ = 0;
    HRESULT failure_ = S_OK;
    bool sourceFailed_ = false;
    bool copying_ = false;  // a run taken off the queue is being copied
    bool stop_ = false;
    std::thread worker_;  // not started when the process has no thread to spare
};
