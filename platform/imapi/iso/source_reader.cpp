#include "platform/imapi/iso/source_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/imapi/system_io.h"

namespace {

// Reads until `size` bytes are in or the file ends; answers the count, or -1 with errno set. A
// read that stops short at `expected` bytes is taken as the end of the file, which it is for a
// regular file, and saves asking again: only a file that grew between the two calls would be missed.
ssize_t ReadFully(int fd, uint8_t* buffer, size_t size, uint64_t offset, size_t expected) {
    size_t got = 0;
    while (got < size) {
        ssize_t count = PreadRetrying(fd, buffer + got, size - got, offset + got);
        if (count < 0) return -1;
        if (count == 0) break;
        got += static_cast<size_t>(count);
        if (got == expected) break;
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

SourceReader::SourceReader(const SourceSpan& span, size_t chunkBytes) : span_(span), chunkBytes_(chunkBytes) {}

SourceReader::~SourceReader() { Close(); }

bool SourceReader::Fail(const std::string& reason) {
    if (!quiet_) ReportDiagnostic("cannot read " + span_.path, reason);
    return false;
}

bool SourceReader::Open() {
    Close();
    if (OpenAndCheck()) return true;
    Close();
    return false;
}

int SourceReader::OpenDescriptor() {
    Close();
    if (!CheckFile()) {
        Close();
        return -1;
    }
    int handed = fd_;
    fd_ = -1;
    return handed;
}

bool SourceReader::OpenRun(FileRun* run) {
    const int descriptor = OpenDescriptor();
    if (descriptor < 0) return false;
    *run = FileRun(descriptor, span_.path, span_.offset, span_.size, span_.wholeFile);
    if (span_.wholeFile) run->SetStamp(stamp_);
    return true;
}

bool SourceReader::CheckFile() {
    // A source replaced by a FIFO or a device since staging would block a plain open for ever: it
    // is opened without waiting, and its type checked now or by its reads (pread refuses a FIFO or
    // a folder; a device that gives bytes gives more than the size, or fails the last look).
    fd_ = open(span_.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return Fail(ErrnoText(errno));
    if (span_.stamped) {
        stamp_ = span_.stamp;
        return true;
    }
    struct stat info;
    if (fstat(fd_, &info) != 0) return Fail(ErrnoText(errno));
    // Reading a regular file never waits in the way O_NONBLOCK changes, so the flag stays.
    if (!S_ISREG(info.st_mode)) return Fail("no longer a regular file");
    const uint64_t found = static_cast<uint64_t>(info.st_size);
    stamp_.size = found;
    stamp_.modified = info.st_mtim;
    stamp_.changed = info.st_ctim;
    if (span_.wholeFile && found != span_.size)
        return Fail("its size changed from " + std::to_string(span_.size) + " to " + std::to_string(found) +
                    " bytes while the disc was being recorded");
    if (!span_.wholeFile && found < span_.offset + span_.size) return Fail("the file is shorter than staged");
    if (span_.size > chunkBytes_)
        posix_fadvise(fd_, static_cast<off_t>(span_.offset), static_cast<off_t>(span_.size), POSIX_FADV_SEQUENTIAL);
    return true;
}

bool SourceReader::OpenAndCheck() {
    if (!CheckFile()) return false;
    if (span_.wholeFile && span_.size == 0) ReportContentsOfAnEmptyFile();
    // A whole file's last read asks for one byte more than is left, to see whether it grew.
    capacity_ = static_cast<size_t>(std::min<uint64_t>(span_.size, chunkBytes_)) + (span_.wholeFile ? 1 : 0);
    if (capacity_ > 0) buffer_.reset(new (std::nothrow) uint8_t[capacity_]);
    if (capacity_ > 0 && !buffer_) return Fail(ErrnoText(ENOMEM));
    return true;
}

bool SourceReader::Refill() {
    const uint64_t left = span_.size - readFromFile_;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(left, chunkBytes_));
    const size_t asked = wanted + (span_.wholeFile && wanted == left ? 1 : 0);
    ssize_t got = ReadFully(fd_, buffer_.get(), asked, span_.offset + readFromFile_, wanted);
    if (got < 0) return Fail(errno == ESPIPE || errno == EISDIR ? "no longer a regular file" : ErrnoText(errno));
    if (static_cast<size_t>(got) < wanted) return Fail("the file became shorter while it was being recorded");
    if (static_cast<size_t>(got) > wanted) return Fail("the file grew while it was being recorded");
    filled_ = wanted;
    taken_ = 0;
    readFromFile_ += wanted;
    return readFromFile_ < span_.size || CheckUnchanged();
}

// Once the last byte is read, the file must still be the one that was opened.
bool SourceReader::CheckUnchanged() {
    if (!span_.wholeFile) return true;
    const std::string change = FileChangeSince(fd_, stamp_);
    return change.empty() || Fail(change);
}

// Files the system makes as they are read (/proc, /sys) tell a size of 0 and yet have contents. The
// disc was laid out with no room for them, so the file is stored empty, and the user is told.
void SourceReader::ReportContentsOfAnEmptyFile() {
    uint8_t probe = 0;
    if (ReadFully(fd_, &probe, 1, 0, 1) == 1)
        ReportDiagnostic(span_.path, "stored as an empty file: its size read 0 bytes, but it has contents");
}

int64_t SourceReader::Read(void* buffer, size_t count) {
    if (fd_ < 0) return -1;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t copied = 0;
    while (copied < count && delivered_ < span_.size) {
        if (taken_ == filled_ && !Refill()) return -1;
        size_t piece = std::min(count - copied, filled_ - taken_);
        memcpy(out + copied, buffer_.get() + taken_, piece);
        taken_ += piece;
        copied += piece;
        delivered_ += piece;
    }
    return static_cast<int64_t>(copied);
}

void SourceReader::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    buffer_.reset();
    capacity_ = filled_ = taken_ = 0;
    readFromFile_ = delivered_ = 0;
}
