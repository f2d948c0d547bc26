// A staged file's bytes as they are now, read again to compare with the disc, and how a span of the
// disc differs from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imapi/file_runs.h"
#include "platform/imapi/iso/libisofs_api.h"
#include "platform/imapi/iso/source_reader.h"

// The folder of the sources opened last, held open: sources opened one after the other mostly share
// their folder, and opening each by its name in it spares the kernel walking the whole path again.
class SourceFolder {
public:
    SourceFolder() = default;
    ~SourceFolder();
    SourceFolder(const SourceFolder&) = delete;
    SourceFolder& operator=(const SourceFolder&) = delete;

    // open(path, flags), through the folder held when `path` lies in it.
    int Open(const std::string& path, int flags);

private:
    std::string path_;
    int fd_ = -1;
};

// Where a staged file's bytes come from now: a span of a file on disk (a whole source, or a range
// of the stash), or for any other stream the stream itself.
class SourceBytes {
public:
    SourceBytes(IsoFile* staged, uint64_t size) : stream_(iso_file_get_stream(staged)), size_(size) {}
    ~SourceBytes();
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;

    // Opens the source (through `folder` if given); false with *problem saying why when it cannot
    // be read as recorded.
    bool Open(std::string* problem, SourceFolder* folder = nullptr);
    // Reads `count` bytes from `offset` of the file's bytes; false with *problem when it cannot.
    bool Read(uint64_t offset, uint8_t* buffer, size_t count, std::string* problem);
    // How a whole source file looks now (false for anything else): if it looks as it did when a
    // recorder copied it itself, the bytes read now are the bytes that went to the disc.
    bool StampNow(FileStamp* stamp) const;
    // Reads the whole of an open source file of at most `most` bytes at once, with how it looks
    // just after if `stamp` (else StampNow answers false), and closes it: Read and StampNow are then
    // answered from memory, so that this can be done ahead on another thread. False (nothing
    // changed) for anything else, or when the read fails: Read then meets the failure itself.
    bool Preload(uint64_t most, bool stamp);
    // The preloaded bytes from `offset`, followed by zeros up to a whole block; null if not preloaded.
    const uint8_t* Preloaded(uint64_t offset) const { return loaded_.empty() ? nullptr : loaded_.data() + offset; }

private:
    IsoStream* stream_;
    uint64_t size_;
    SourceSpan span_;
    int fd_ = -1;
    bool streamOpen_ = false;
    std::vector<uint8_t> loaded_;
    bool stamped_ = false;
    FileStamp stamp_{};
};

// The first byte of `count` that differs between the disc and the source (some must), told with
// its offset in the file and its block of the disc (the span starts at `block`).
std::string FirstDifference(const uint8_t* disc, const uint8_t* source, size_t count, uint64_t offset,
                            int64_t block);
