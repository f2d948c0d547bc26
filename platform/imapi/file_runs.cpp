#include "platform/imapi/file_runs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/imapi/system_io.h"

namespace {

// The one open ledger. Streams ask from libisofs's writing thread, which may still be ending while
// the recording lets its ledger go, so every use holds the lock that closing takes too.
std::mutex openLedgerLock;
FileRunLedger* openLedger = nullptr;

}  // namespace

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
    openRuns_ = std::move(other.openRuns_);
    return *this;
}

FileRunLedger::FileRunLedger(size_t mostOpenRuns)
    : mostOpenRuns_(mostOpenRuns), openRuns_(std::make_shared<std::atomic<size_t>>(0)) {
    DrawRandomBytes(key_, kKeyBytes);
}

std::unique_ptr<FileRunLedger> FileRunLedger::Open(size_t mostOpenRuns) {
    std::lock_guard<std::mutex> hold(openLedgerLock);
    if (openLedger) return nullptr;
    std::unique_ptr<FileRunLedger> ledger(new FileRunLedger(mostOpenRuns));
    openLedger = ledger.get();
    return ledger;
}

FileRunLedger::~FileRunLedger() {
    std::lock_guard<std::mutex> hold(openLedgerLock);
    if (openLedger == this) openLedger = nullptr;
}

bool FileRunLedger::Take(const uint8_t* block, size_t size, FileRun* run) {
    if (size < kFileRunMarkerBytes || memcmp(block, key_, kKeyBytes) != 0) return false;
    uint64_t number = 0;
    memcpy(&number, block + kKeyBytes, sizeof number);
    std::lock_guard<std::mutex> hold(lock_);
    auto found = runs_.find(number);
    if (found == runs_.end()) return false;
    *run = std::move(found->second);
    runs_.erase(found);
    return true;
}

bool WantsFileRun(uint64_t size) {
    if (size < kSmallestFileRun) return false;
    std::lock_guard<std::mutex> hold(openLedgerLock);
    return openLedger && openLedger->openRuns_->load() < openLedger->mostOpenRuns_;
}

bool RegisterFileRun(FileRun run, uint8_t marker[kFileRunMarkerBytes]) {
    std::lock_guard<std::mutex> hold(openLedgerLock);
    FileRunLedger* ledger = openLedger;
    if (!ledger || ledger->openRuns_->load() >= ledger->mostOpenRuns_) return false;
    std::lock_guard<std::mutex> entry(ledger->lock_);
    const uint64_t number = ledger->nextNumber_++;
    memcpy(marker, ledger->key_, FileRunLedger::kKeyBytes);
    memcpy(marker + FileRunLedger::kKeyBytes, &number, sizeof number);
    ledger->openRuns_->fetch_add(1);
    run.openRuns_ = ledger->openRuns_;
    ledger->runs_.emplace(number, std::move(run));
    return true;
}
