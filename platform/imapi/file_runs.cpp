#include "platform/imapi/file_runs.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr size_t kKeyBytes = 16;

// Streams register from libisofs's writing thread, the recorder takes runs on its own.
struct Ledger {
    std::mutex lock;
    bool active = false;
    uint8_t key[kKeyBytes] = {};
    uint64_t nextNumber = 0;
    std::map<uint64_t, FileRun> runs;
};

Ledger& TheLedger() {
    static Ledger* ledger = new Ledger;  // never destroyed: a late stream may still ask
    return *ledger;
}

void DrawKey(uint8_t* key) {
    size_t got = 0;
    while (got < kKeyBytes) {
        ssize_t count = getrandom(key + got, kKeyBytes - got, 0);
        if (count <= 0) break;
        got += static_cast<size_t>(count);
    }
    if (got == kKeyBytes) return;
    // No random source: a key no file is built to match is still very unlikely to occur.
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 32) ^
                   static_cast<uint64_t>(getpid()) << 16;
    for (size_t i = 0; i < kKeyBytes; ++i) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        key[i] = static_cast<uint8_t>(mix >> 56);
    }
}

}  // namespace

FileRun::~FileRun() {
    if (descriptor_ >= 0) close(descriptor_);
}

FileRun::FileRun(FileRun&& other) noexcept { *this = std::move(other); }

FileRun& FileRun::operator=(FileRun&& other) noexcept {
    if (this == &other) return *this;
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
    path_ = std::move(other.path_);
    offset_ = other.offset_;
    size_ = other.size_;
    wholeFile_ = other.wholeFile_;
    return *this;
}

void BeginFileRuns() {
    Ledger& ledger = TheLedger();
    std::lock_guard<std::mutex> hold(ledger.lock);
    ledger.runs.clear();
    DrawKey(ledger.key);
    ledger.active = true;
}

void EndFileRuns() {
    Ledger& ledger = TheLedger();
    std::map<uint64_t, FileRun> left;
    {
        std::lock_guard<std::mutex> hold(ledger.lock);
        ledger.active = false;
        left.swap(ledger.runs);
    }
}

bool WantsFileRun(uint64_t size) {
    Ledger& ledger = TheLedger();
    std::lock_guard<std::mutex> hold(ledger.lock);
    return ledger.active && size >= kSmallestFileRun && ledger.runs.size() < kMostWaitingFileRuns;
}

bool RegisterFileRun(FileRun run, uint8_t marker[kFileRunMarkerBytes]) {
    Ledger& ledger = TheLedger();
    std::lock_guard<std::mutex> hold(ledger.lock);
    if (!ledger.active) return false;
    const uint64_t number = ledger.nextNumber++;
    memcpy(marker, ledger.key, kKeyBytes);
    memcpy(marker + kKeyBytes, &number, sizeof number);
    ledger.runs.emplace(number, std::move(run));
    return true;
}

bool TakeFileRun(const uint8_t* block, size_t size, FileRun* run) {
    if (size < kFileRunMarkerBytes) return false;
    Ledger& ledger = TheLedger();
    std::lock_guard<std::mutex> hold(ledger.lock);
    if (!ledger.active || memcmp(block, ledger.key, kKeyBytes) != 0) return false;
    uint64_t number = 0;
    memcpy(&number, block + kKeyBytes, sizeof number);
    auto found = ledger.runs.find(number);
    if (found == ledger.runs.end()) return false;
    *run = std::move(found->second);
    ledger.runs.erase(found);
    return true;
}
