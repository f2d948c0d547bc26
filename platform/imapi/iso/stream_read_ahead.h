// Small staged files read ahead of libisofs's writer thread, in the order it will open them, so
// that its opening of one of our streams finds the bytes ready and only copies them: the open,
// read and close of thousands of small files is most of what the writer thread would otherwise do.
//
// The order is libisofs's own: the files as its walk of the tree meets them, folder by folder in
// name order, one per identity (cmp_ino), then, when it sorts files, by sort weight, highest first
// (a stable sort). A file the writer opens out of
// that order, or before its turn came on a worker, is read by the writer itself, as without the
// read-ahead; so is one whose read here failed, so that the failure is told by the writer's read
// with its usual words.
//
// A file read here is checked as SourceReader checks it (size, growth, and once its last byte is
// read, that it still looks as when it was laid out or opened): the bytes handed over are a whole,
// unchanged version of the file. A file rewritten after that is recorded as it was read, as one
// rewritten after the writer read its last byte would be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/imapi/file_runs.h"
#include "platform/imapi/iso/libisofs_api.h"
#include "platform/imapi/read_ahead_queue.h"

class StreamReadAhead {
public:
    // Files below this size are read ahead: larger ones an image recorder copies itself, and a
    // drive's stream reads them in large pieces anyway.
    static constexpr uint64_t kSmallBytes = kSmallestFileRun;

    // The small files of our streams that `image` writes; `sorted` when libisofs sorts files by
    // weight. Starts reading at once.
    StreamReadAhead(IsoImage* image, bool sorted);
    ~StreamReadAhead();
    StreamReadAhead(const StreamReadAhead&) = delete;
    StreamReadAhead& operator=(const StreamReadAhead&) = delete;

    // The whole bytes of `stream`'s file, read and checked ahead; false when there are none, and
    // the caller reads the file itself.
    bool Take(IsoStream* stream, std::unique_ptr<uint8_t[]>* bytes);

    // Files read ahead (or given up) so far, from the first on.
    size_t FilesDone() { return queue_->Done(); }

private:
    static constexpr ReadAheadLimits kLimits{128, 4 << 20, 16, 2};

    struct Loaded {
        std::unique_ptr<uint8_t[]> bytes;
        uint64_t loaded = 0;  // the file's size once read whole
    };
    struct NoState {};

    Loaded Load(size_t index) const;

    std::vector<IsoStream*> order_;                      // one stream per file, referenced
    std::unordered_map<IsoStream*, size_t> positions_;   // every name's stream, to its file
    std::unique_ptr<ReadAheadQueue<Loaded, NoState>> queue_;
};
