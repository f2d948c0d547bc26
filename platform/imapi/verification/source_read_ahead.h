// The sources of files compared along the track, opened (and small ones read whole) in the order
// the comparison needs them, on two threads of their own that keep a few files ahead: opening,
// examining and reading thousands of small sources costs a system call each, which then overlaps
// with the comparison on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/imapi/verification/source_bytes.h"
#include "platform/imapi/verification/verification_findings.h"

class SourceReadAhead {
public:
    // A source at most this large is read whole ahead; a larger one is only opened, and read in
    // pieces as the track comes.
    static constexpr uint64_t kPreloadBytes = 1 << 20;

    struct File {
        const ContentCheck* check;  // must outlive this
        bool stamped;               // whether SourceBytes::StampNow will be asked
    };

    // The files' sources, in the order they will be taken.
    explicit SourceReadAhead(std::vector<File> files);
    // Stops the reading (after the file under way) and waits for it.
    ~SourceReadAhead();
    SourceReadAhead(const SourceReadAhead&) = delete;
    SourceReadAhead& operator=(const SourceReadAhead&) = delete;

    // The source of file `index` (taken in increasing order), opened; null with *problem saying why
    // when it cannot be opened as recorded.
    std::unique_ptr<SourceBytes> Take(size_t index, std::string* problem);

private:
    // Files ahead of the one taken last, and bytes read ahead in them, at most.
    static constexpr size_t kAheadFiles = 64;
    static constexpr uint64_t kAheadBytes = 8 << 20;
    // Files a waiting side lets the other get through before it goes on.
    static constexpr size_t kBatch = 16;
    // Opening and reading the sources is what the comparison waits for most: two share the files
    // (the machine a verification runs on has at least two cores as a rule).
    static constexpr size_t kWorkers = 2;

    struct Opened {
        std::unique_ptr<SourceBytes> source;
        std::string problem;
        uint64_t loaded = 0;
        bool onCaller = false;  // opened by Take instead
    };

    void Work();
    bool Roomy() const;
    Opened OpenAndLoad(const File& file, SourceFolder& folder);

    std::vector<File> files_;
    SourceFolder folder_;  // the taker's, when no worker runs
    std::vector<Opened> opened_;  // by file, until taken
    std::vector<char> ready_;     // by file: whether a worker is done with it

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t done_ = 0;       // files before the first a worker is not done with
    size_t taken_ = 0;      // files handed over
    size_t next_ = 0;       // the next file for a worker to take on
    size_t wanted_ = 0;     // files opened that a waiting taker waits for
    uint64_t ahead_ = 0;    // bytes loaded in files not yet handed over
    bool stop_ = false;
    // Who waits for the other: each side wakes the other only then, since a wake costs a system
    // call and there is one file to hand over per call.
    bool takerWaits_ = false;
    size_t workersWaiting_ = 0;
    bool threaded_ = false;
    std::vector<std::thread> workers_;
};
