// The sources of files compared along the track, opened (and small ones read whole) in the order
// the comparison needs them, on two threads of their own that keep a few files ahead
// (read_ahead_queue.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/imapi/read_ahead_queue.h"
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
    SourceReadAhead(const SourceReadAhead&) = delete;
    SourceReadAhead& operator=(const SourceReadAhead&) = delete;

    // The source of file `index` (taken in increasing order), opened; null with *problem saying why
    // when it cannot be opened as recorded.
    std::unique_ptr<SourceBytes> Take(size_t index, std::string* problem);

private:
    // Opening and reading the sources is what the comparison waits for most: two share the files
    // (the machine a verification runs on has at least two cores as a rule).
    static constexpr ReadAheadLimits kLimits{64, 8 << 20, 16, 2};

    struct Opened {
        std::unique_ptr<SourceBytes> source;
        std::string problem;
        uint64_t loaded = 0;
        bool onCaller = false;  // to be opened by Take
    };

    Opened OpenAndLoad(const File& file, SourceFolder& folder);

    std::vector<File> files_;
    SourceFolder folder_;  // the taker's, when no worker runs
    ReadAheadQueue<Opened, SourceFolder> queue_;
};
