// Staged files whose bytes a recorder moves itself.
//
// While a recording to such a recorder runs, each large staged file that libisofs opens is checked
// and kept open in the recording's ledger, and libisofs is given in its place a marker (a key drawn
// for this recording and the run's number) followed by zeros. The recorder, meeting a marker at the
// start of a block of the image, takes the run and copies the file's bytes into the image in the
// kernel. What that saves is reading the file into user space and writing the image from there: the
// zeros that stand in for the bytes still cross libisofs's ring buffer and the recorder's buffer,
// but are never written. The key is random and never written anywhere, so no file's contents can
// pass for a marker, and a marker of an earlier recording is not one of this recording's.
#pragma once

#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// What a staged file looked like when the image was laid out (or, if it was not looked at then,
// when it was opened): it must look the same once its bytes are taken, or they may be a mix of two
// versions. The status change time is there because no user can set it back: a rewrite whose
// modification time was restored afterwards (touch -r) still moves it.
struct FileStamp {
    uint64_t size = 0;
    struct timespec modified = {0, 0};
    struct timespec changed = {0, 0};
};

// Why the open file `fd` no longer matches `stamp` ("" when it does): its size, its modification
// time or its status change time changed, or it can no longer be looked at.
std::string FileChangeSince(int fd, const FileStamp& stamp);

// An open staged file, and which of its bytes the image holds: `size` bytes from `offset`, then
// zeros to the end of the block.
class FileRun {
public:
    FileRun() = default;
    FileRun(int descriptor, const std::string& path, uint64_t offset, uint64_t size, bool wholeFile)
        : descriptor_(descriptor), path_(path), offset_(offset), size_(size), wholeFile_(wholeFile) {}
    ~FileRun();
    FileRun(FileRun&& other) noexcept;
    FileRun& operator=(FileRun&& other) noexcept;
    FileRun(const FileRun&) = delete;
    FileRun& operator=(const FileRun&) = delete;

    int Descriptor() const { return descriptor_; }
    const std::string& Path() const { return path_; }
    uint64_t Offset() const { return offset_; }
    uint64_t Size() const { return size_; }
    // The file must end where the run does (it is the whole file, not a range of the stash).
    bool WholeFile() const { return wholeFile_; }
    // The image blocks the run fills.
    uint64_t Blocks() const { return (size_ + kBlockBytes - 1) / kBlockBytes; }
    // The file as it was opened, when known; a whole file must still match it once copied.
    void SetStamp(const FileStamp& stamp) {
        stamp_ = stamp;
        stamped_ = true;
    }
    bool Stamped() const { return stamped_; }
    const FileStamp& Stamp() const { return stamp_; }

    static constexpr uint64_t kBlockBytes = 2048;

private:
    friend bool RegisterFileRun(FileRun run, uint8_t marker[24]);
    void Close();

    int descriptor_ = -1;
    std::string path_;
    uint64_t offset_ = 0;
    uint64_t size_ = 0;
    bool wholeFile_ = true;
    bool stamped_ = false;
    FileStamp stamp_;
    // The ledger's count of open run files, which this run leaves when its file is closed.
    std::shared_ptr<std::atomic<size_t>> openRuns_;
};

// The marker's length; the rest of a run's first block, and its other blocks, are zeros.
constexpr size_t kFileRunMarkerBytes = 24;
// Smaller files go through libisofs as they are: for them a copy costs less than the bookkeeping.
constexpr uint64_t kSmallestFileRun = 64u << 10;
// Run files open at once, registered or queued for copying: libisofs runs ahead of the recorder by
// its ring buffer, so their number is small, but it is capped well below any descriptor limit. A
// file met while the cap is reached is read through libisofs instead.
constexpr size_t kMostOpenFileRuns = 256;

// The runs of one recording. The recording that takes runs opens the ledger and ends it by letting
// it go; runs nobody took are closed then. Streams reach the open ledger only through WantsFileRun
// and RegisterFileRun, the recorder through Take.
class FileRunLedger {
public:
    // The ledger for a new recording, with a key of its own; nullptr while another recording's
    // ledger is open, and that recording then reads every file through libisofs.
    static std::unique_ptr<FileRunLedger> Open(size_t mostOpenRuns = kMostOpenFileRuns);
    ~FileRunLedger();
    FileRunLedger(const FileRunLedger&) = delete;
    FileRunLedger& operator=(const FileRunLedger&) = delete;

    // Whether `block` begins with a marker of this ledger for a run not yet taken; if so the run is
    // handed over.
    bool Take(const uint8_t* block, size_t size, FileRun* run);
    // Run files open now, in the ledger or handed over.
    size_t OpenRuns() const { return openRuns_->load(); }

private:
    friend bool WantsFileRun(uint64_t size);
    friend bool RegisterFileRun(FileRun run, uint8_t marker[kFileRunMarkerBytes]);
    explicit FileRunLedger(size_t mostOpenRuns);

    static constexpr size_t kKeyBytes = 16;
    std::mutex lock_;
    uint8_t key_[kKeyBytes] = {};
    uint64_t nextNumber_ = 0;
    const size_t mostOpenRuns_;
    std::shared_ptr<std::atomic<size_t>> openRuns_;
    std::map<uint64_t, FileRun> runs_;
};

// For a stream that libisofs opens: whether a file of `size` bytes opened now would be taken as a
// run (a ledger is open and below its cap).
bool WantsFileRun(uint64_t size);
// Keeps the run in the open ledger and writes its marker; false (the run closed) when no ledger is
// open or it is full, and the file is then read as usual.
bool RegisterFileRun(FileRun run, uint8_t marker[kFileRunMarkerBytes]);
