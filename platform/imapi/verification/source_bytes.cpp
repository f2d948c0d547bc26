/*
 * Gives a staged file's bytes again from one of three places: a descriptor on the source file, the
 * library's stream where no file span is known, or memory once Preload has run. Open must succeed
 * before Read, StampNow or Preload is of use; it picks descriptor or stream, and Preload later
 * swaps the descriptor for a buffer. SourceFolder shortens the opening of neighbouring files, and
 * FirstDifference words the finding when a comparison fails.
 */
#include "platform/imapi/verification/source_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/imapi/iso/source_file_stream.h"
#include "platform/imapi/system_io.h"

namespace {

constexpr int64_t kBlock = 2048;

std::string Hex(uint8_t value) {
    char text[8];
    snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

}  // namespace

// At most one of the two is open. Preload sets fd_ to -1 after closing it, so it is not closed
// twice.
SourceBytes::~SourceBytes() {
    if (fd_ >= 0) close(fd_);
    if (streamOpen_) iso_stream_close(stream_);
}

SourceFolder::~SourceFolder() {
    if (fd_ >= 0) close(fd_);
}

// "/src/a.txt" is split into the folder "/src/" and the name "a.txt". A path without a slash, or
// ending in one, has no such split and is opened as it stands.
int SourceFolder::Open(const std::string& path, int flags) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return open(path.c_str(), flags);
    const std::string folder = path.substr(0, slash + 1);
    if (folder != path_) {
        if (fd_ >= 0) close(fd_);
        // O_PATH gives a handle that serves only as a starting point for openat, and asks for no
        // read permission on the folder.
        fd_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // After a failure the path is emptied. A folder here holds at least its slash, so the next
        // call cannot match and tries again.
        path_ = fd_ >= 0 ? folder : std::string();
    }
    if (fd_ < 0) return open(path.c_str(), flags);
    return openat(fd_, path.c_str() + slash + 1, flags);
}

bool SourceBytes::Open(std::string* problem, SourceFolder* folder) {
    if (!SourceSpanOf(stream_, &span_)) {
        int result = iso_stream_open(stream_);
        streamOpen_ = result >= 0;
        if (!streamOpen_) *problem = "its staged bytes cannot be read again";
        return streamOpen_;
    }
    // A source replaced since by a FIFO or a device would make a plain open wait for ever (for a
    // writer, a medium): it is opened without waiting, and anything but a regular file is a
    // difference at once.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    fd_ = folder ? folder->Open(span_.path, flags) : open(span_.path.c_str(), flags);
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
    // Only a whole source can be held to the recorded size; a file of which the span is just a
    // part may well be larger.
    if (span_.wholeFile && now != size_) {
        *problem = "its source " + span_.path + " is now " + std::to_string(now) + " bytes; " + std::to_string(size_) +
                   " were recorded";
        return false;
    }
    return true;
}

// A stream is read on from where the last call stopped and `offset` is not used, so its calls must
// follow one another from the start of the file. The other two sources can be read at any offset.
bool SourceBytes::Read(uint64_t offset, uint8_t* buffer, size_t count, std::string* problem) {
    if (!loaded_.empty()) {
        memcpy(buffer, loaded_.data() + offset, count);
        return true;
    }
    size_t done = 0;
    while (done < count) {
        // One call may return fewer bytes than asked, so the loop goes on from `done`. For a span
        // starting at 4096, offset 2048 with 512 bytes done reads at 6656.
        ssize_t got = streamOpen_ ? iso_stream_read(stream_, buffer + done, count - done)
                                  : PreadRetrying(fd_, buffer + done, count - done, span_.offset + offset + done);
        if (got <= 0) {
            *problem = streamOpen_
                           ? "its staged bytes cannot be read again"
                           : "its source " + span_.path +
                                 " cannot be read: " + (got < 0 ? ErrnoText(errno) : std::string("it became shorter"));
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool SourceBytes::StampNow(FileStamp* stamp) const {
    if (!loaded_.empty()) {
        *stamp = stamp_;
        return stamped_;
    }
    struct stat info;
    // The file's size and times speak for the staged bytes only if these are the whole file from
    // its first byte.
    if (fd_ < 0 || !span_.wholeFile || span_.offset != 0 || fstat(fd_, &info) != 0) return false;
    stamp->size = static_cast<uint64_t>(info.st_size);
    stamp->modified = info.st_mtim;
    stamp->changed = info.st_ctim;
    return true;
}

bool SourceBytes::Preload(uint64_t most, bool stamp) {
    // Streams and sources already preloaded have no descriptor and are turned away here.
    if (fd_ < 0 || size_ == 0 || size_ > most) return false;
    // Rounded up to whole blocks and zeroed beforehand: 3000 bytes get a buffer of 4096, the last
    // 1096 staying zero.
    std::vector<uint8_t> bytes(static_cast<size_t>((size_ + kBlock - 1) / kBlock * kBlock), 0);
    std::string problem;
    if (!Read(0, bytes.data(), static_cast<size_t>(size_), &problem)) return false;
    // Taken after the read, as StampNow would be after the comparison's reads.
    stamped_ = stamp && StampNow(&stamp_);
    // Must follow the stamp: once loaded_ is filled, StampNow returns the stored stamp and no
    // longer asks the file.
    loaded_ = std::move(bytes);
    close(fd_);
    fd_ = -1;
    return true;
}

// `disc` must start at the beginning of `block`. With offset 4096, block 100 and the first
// difference at index 2050, the text says offset 6146 and block 101.
std::string FirstDifference(const uint8_t* disc, const uint8_t* source, size_t count, uint64_t offset, int64_t block) {
    size_t at = 0;
    while (at < count && disc[at] == source[at]) ++at;
    return "first differing byte at offset " + std::to_string(offset + at) + " (block " +
           std::to_string(block + static_cast<int64_t>(at / kBlock)) + " of the disc): " + Hex(disc[at]) +
           " on the disc, " + Hex(source[at]) + " in the source";
}
