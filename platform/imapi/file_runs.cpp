/*
 * Holds large staged files open between the stream that meets them and the recorder that copies
 * them. A stream registers a FileRun through its FileRunSlot, the ledger files it under a number
 * and writes the marker, and Take trades that marker back for the run. Ledger and runs share one
 * atomic count, so the cap also covers runs already taken. Calls through the slot lock the slot
 * first and the ledger second.
 */
#include "platform/imapi/file_runs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/imapi/system_io.h"

std::string FileChangeSince(int fd, const FileStamp& stamp) {
    struct stat info;
    if (fstat(fd, &info) != 0) return ErrnoText(errno);
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size != stamp.size)
        return "its size changed from " + std::to_string(stamp.size) + " to " + std::to_string(size) +
               " bytes while the disc was being recorded";
    if (info.st_mtim.tv_sec != stamp.modified.tv_sec || info.st_mtim.tv_nsec != stamp.modified.tv_nsec)
        return "it was modified while the disc was being recorded";
    if (info.st_ctim.tv_sec != stamp.changed.tv_sec || info.st_ctim.tv_nsec != stamp.changed.tv_nsec)
        return "it was changed while the disc was being recorded (its status change time moved)";
    return std::string();
}

FileRun::~FileRun() { Close(); }

void FileRun::Close() {
    if (descriptor_ >= 0) {
        close(descriptor_);
        // Only a run that Register accepted carries the count; a refused or unregistered one
        // closes its file without lowering it.
        if (openRuns_) openRuns_->fetch_sub(1);
    }
    descriptor_ = -1;
    openRuns_.reset();
}

FileRun::FileRun(FileRun&& other) noexcept { *this = std::move(other); }

FileRun& FileRun::operator=(FileRun&& other) noexcept {
    if (this == &other) return *this;
    Close();
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
    path_ = std::move(other.path_);
    offset_ = other.offset_;
    size_ = other.size_;
    wholeFile_ = other.wholeFile_;
    stamped_ = other.stamped_;
    stamp_ = other.stamp_;
    // The count moves along with the descriptor, so the emptied source neither closes the file nor
    // lowers the count a second time.
    openRuns_ = std::move(other.openRuns_);
    return *this;
}

FileRunLedger::FileRunLedger(size_t mostOpenRuns)
    : mostOpenRuns_(mostOpenRuns), openRuns_(std::make_shared<std::atomic<size_t>>(0)) {
    DrawRandomBytes(key_, kKeyBytes);
}

bool FileRunLedger::Take(const uint8_t* block, size_t size, FileRun* run) {
    // A marker is 16 key bytes followed by the 8 bytes of the run's number, 24 in all; a shorter
    // block cannot hold one.
    if (size < kFileRunMarkerBytes || memcmp(block, key_, kKeyBytes) != 0) return false;
    uint64_t number = 0;
    memcpy(&number, block + kKeyBytes, sizeof number);
    std::lock_guard<std::mutex> hold(lock_);
    auto found = runs_.find(number);
    if (found == runs_.end()) return false;
    *run = std::move(found->second);
    // Erasing the entry makes a marker good for one Take; the same block shown again finds no run.
    runs_.erase(found);
    return true;
}

bool FileRunLedger::Wants(uint64_t size) const { return size >= kSmallestFileRun && openRuns_->load() < mostOpenRuns_; }

bool FileRunLedger::Register(FileRun run, uint8_t marker[kFileRunMarkerBytes]) {
    std::lock_guard<std::mutex> hold(lock_);
    // Wants reserves nothing, so the cap may have been reached since it answered. The check and
    // the increment below share the lock, so two registrations cannot both take the last place.
    if (openRuns_->load() >= mostOpenRuns_) return false;
    const uint64_t number = nextNumber_++;
    memcpy(marker, key_, kKeyBytes);
    memcpy(marker + kKeyBytes, &number, sizeof number);
    openRuns_->fetch_add(1);
    run.openRuns_ = openRuns_;
    runs_.emplace(number, std::move(run));
    return true;
}

FileRunSlot* FileRunSlot::Acquire() {
    references_.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void FileRunSlot::Release() {
    // Acquire-release ordering makes the other holders' earlier use of the slot visible to the one
    // that deletes it.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void FileRunSlot::Lend(FileRunLedger* ledger) {
    std::lock_guard<std::mutex> hold(lock_);
    ledger_ = ledger;
}

void FileRunSlot::LendReadAhead(StreamReadAhead* ahead) {
    std::lock_guard<std::mutex> hold(lock_);
    ahead_ = ahead;
}

StreamReadAhead* FileRunSlot::ReadAhead() {
    std::lock_guard<std::mutex> hold(lock_);
    return ahead_;
}

bool FileRunSlot::Wants(uint64_t size) {
    std::lock_guard<std::mutex> hold(lock_);
    return ledger_ && ledger_->Wants(size);
}

bool FileRunSlot::Register(FileRun run, uint8_t marker[kFileRunMarkerBytes]) {
    std::lock_guard<std::mutex> hold(lock_);
    return ledger_ && ledger_->Register(std::move(run), marker);
}
