#include "platform/imapi/verification/content_comparison.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/imapi/iso/source_file_stream.h"
#include "platform/imapi/system_io.h"

namespace {

// Large reads of both sides keep the cost per call small; two buffers of this size are all the
// memory a comparison takes beyond its plan.
constexpr size_t kChunkBytes = 1u << 20;
constexpr int64_t kBlock = DiscBlocks::kBlockBytes;

int64_t BlocksOf(uint64_t bytes) { return static_cast<int64_t>((bytes + kBlock - 1) / kBlock); }

std::string Hex(uint8_t value) {
    char text[8];
    snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

// Where a staged file's bytes come from now: a span of a file on disk (a whole source, or a range
// of the stash), or for any other stream the stream itself.
class SourceBytes {
public:
    SourceBytes(IsoFile* staged, uint64_t size) : stream_(iso_file_get_stream(staged)), size_(size) {}
    ~SourceBytes() {
        if (fd_ >= 0) close(fd_);
        if (streamOpen_) iso_stream_close(stream_);
    }
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;

    // Opens the source; false with *problem saying why when it cannot be read as recorded.
    bool Open(std::string* problem) {
        if (!SourceSpanOf(stream_, &span_)) {
            int result = iso_stream_open(stream_);
            streamOpen_ = result >= 0;
            if (!streamOpen_) *problem = "its staged bytes cannot be read again";
            return streamOpen_;
        }
        // A source replaced since by a FIFO or a device would make a plain open wait for ever (for a
        // writer, a medium): it is opened without waiting, and anything but a regular file is a
        // difference at once.
        fd_ = open(span_.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat info;
        if (fd_ < 0 || fstat(fd_, &info) != 0) {
            *problem = "its source " + span_.path + " cannot be read: " + ErrnoText(errno);
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            *problem = "its source " + span_.path + " is no longer a regular file";
            return false;
        }
        const uint64_t now = static_cast<uint64_t>(info.st_size);
        if (span_.wholeFile && now != size_) {
            *problem = "its source " + span_.path + " is now " + std::to_string(now) + " bytes; " +
                       std::to_string(size_) + " were recorded";
            return false;
        }
        return true;
    }

    // Reads `count` bytes from `offset` of the file's bytes; false with *problem when it cannot.
    bool Read(uint64_t offset, uint8_t* buffer, size_t count, std::string* problem) {
        size_t done = 0;
        while (done < count) {
            ssize_t got = streamOpen_ ? iso_stream_read(stream_, buffer + done, count - done)
                                      : PreadRetrying(fd_, buffer + done, count - done, span_.offset + offset + done);
            if (got <= 0) {
                *problem = streamOpen_ ? "its staged bytes cannot be read again"
                                       : "its source " + span_.path + " cannot be read: " +
                                             (got < 0 ? ErrnoText(errno) : std::string("it became shorter"));
                return false;
            }
            done += static_cast<size_t>(got);
        }
        return true;
    }

private:
    IsoStream* stream_;
    uint64_t size_;
    SourceSpan span_;
    int fd_ = -1;
    bool streamOpen_ = false;
};

std::string FirstDifference(const uint8_t* disc, const uint8_t* source, size_t count, uint64_t offset,
                            int64_t block) {
    size_t at = 0;
    while (at < count && disc[at] == source[at]) ++at;
    return "first differing byte at offset " + std::to_string(offset + at) + " (block " +
           std::to_string(block + static_cast<int64_t>(at / kBlock)) + " of the disc): " + Hex(disc[at]) +
           " on the disc, " + Hex(source[at]) + " in the source";
}

class FileComparison {
public:
    FileComparison(DiscBlocks& disc, Differences& differences, VerifyCounter& counter)
        : disc_(disc), differences_(differences), counter_(counter), discBytes_(kChunkBytes), sourceBytes_(kChunkBytes) {}

    // Compares one file up to its first difference; the counter advances by all its blocks.
    void Compare(const ContentCheck& check) {
        int64_t counted = 0;
        CompareSections(check, &counted);
        if (!counter_.Cancelled()) counter_.Advance(check.Blocks() - counted);
    }

private:
    void CompareSections(const ContentCheck& check, int64_t* counted) {
        SourceBytes source(check.staged, check.size);
        std::string problem;
        if (!source.Open(&problem)) return Differ(check.path, problem);
        uint64_t offset = 0;
        for (const iso_file_section& section : check.sections) {
            for (uint64_t within = 0; within < section.size;) {
                const size_t count = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, section.size - within));
                const int64_t block = section.block + static_cast<int64_t>(within / kBlock);
                int64_t failed = -1;
                if (!disc_.Read(block, BlocksOf(count), discBytes_.data(), &failed))
                    return Differ(check.path, "read error at block " + std::to_string(failed) + " of the disc");
                if (!source.Read(offset, sourceBytes_.data(), count, &problem)) return Differ(check.path, problem);
                if (memcmp(discBytes_.data(), sourceBytes_.data(), count) != 0)
                    return Differ(check.path,
                                  FirstDifference(discBytes_.data(), sourceBytes_.data(), count, offset, block));
                within += count;
                offset += count;
                *counted += BlocksOf(count);
                if (counter_.Advance(BlocksOf(count))) return;
            }
        }
    }

    void Differ(const std::string& path, const std::string& what) { differences_.Name(path, what); }
    DiscBlocks& disc_;
    Differences& differences_;
    VerifyCounter& counter_;
    std::vector<uint8_t> discBytes_;
    std::vector<uint8_t> sourceBytes_;
};

}  // namespace

HRESULT CompareContents(std::vector<ContentCheck>& checks, DiscBlocks& disc, Differences& differences,
                        VerifyCounter& counter) {
    std::stable_sort(checks.begin(), checks.end(),
                     [](const ContentCheck& a, const ContentCheck& b) { return a.FirstBlock() < b.FirstBlock(); });
    FileComparison comparison(disc, differences, counter);
    for (const ContentCheck& check : checks) {
        comparison.Compare(check);
        if (counter.Cancelled()) return IMAPI_E_USERABORT;
    }
    return S_OK;
}

bool CompareBytesAt(const std::string& expected, int64_t block, const std::string& path, DiscBlocks& disc,
                    Differences& differences, VerifyCounter& counter) {
    std::vector<uint8_t> bytes(static_cast<size_t>(BlocksOf(expected.size()) * kBlock));
    int64_t failed = -1;
    if (!disc.Read(block, BlocksOf(expected.size()), bytes.data(), &failed)) {
        differences.Name(path, "read error at block " + std::to_string(failed) + " of the disc");
    } else if (memcmp(bytes.data(), expected.data(), expected.size()) != 0) {
        differences.Name(path, FirstDifference(bytes.data(), reinterpret_cast<const uint8_t*>(expected.data()),
                                               expected.size(), 0, block));
    }
    return !counter.Advance(BlocksOf(expected.size()));
}
