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
    friend class FileRunLedger;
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

// The last blocks of an image, when they hold nothing but large files, each from a block of its own,
// and zeros between them. A recorder that moves file runs itself takes the tail as soon as the source
// can vouch for it and copies its files in while it reads the rest of the image up to the tail; the
// source stops there and never produces the tail's blocks.
class ImageTail {
public:
    virtual ~ImageTail() = default;
    virtual size_t Files() const = 0;
    // Where the file's run begins in the image, and its bytes (zeros fill its last block).
    virtual uint64_t FileOffset(size_t file) const = 0;
    virtual uint64_t FileBytes(size_t file) const = 0;
    // The file as the image was laid out with it (null when it was not looked at then).
    virtual const FileStamp* FileStampAt(size_t file) const = 0;
    // Opens the file as a run, checked as the image generator checks a file it opens; false, with a
    // diagnostic that names it, when it cannot be opened or is no longer the file laid out.
    virtual bool Open(size_t file, FileRun* run) = 0;
};

// The marker's length; the rest of a run's first block, and its other blocks, are zeros.
constexpr size_t kFileRunMarkerBytes = 24;
// Smaller files go through libisofs as they are: for them a copy costs less than the bookkeeping.
constexpr uint64_t kSmallestFileRun = 64u << 10;
// Run files open at once, registered or queued for copying: libisofs runs ahead of the recorder by
// its ring buffer, so their number is small, but it is capped well below any descriptor limit. A
// file met while the cap is reached is read through libisofs instead.
constexpr size_t kMostOpenFileRuns = 256;

// The runs of one recording, with a key of its own. The recording that takes runs makes the ledger,
// lends it to the image it records (FileRunSlot) and ends it by letting it go; runs nobody took are
// closed then. Any number of recordings may each have one at the same time.
class FileRunLedger {
public:
    explicit FileRunLedger(size_t mostOpenRuns = kMostOpenFileRuns);
    ~FileRunLedger() = default;
    FileRunLedger(const FileRunLedger&) = delete;
    FileRunLedger& operator=(const FileRunLedger&) = delete;

    // Whether a file of `size` bytes opened now would be taken as a run (large enough, and the
    // ledger below its cap).
    bool Wants(uint64_t size) const;
    // Keeps the run and writes its marker; false (the run closed) when the ledger is full, and the
    // file is then read as usual.
    bool Register(FileRun run, uint8_t marker[kFileRunMarkerBytes]);
    // Whether `block` begins with a marker of this ledger for a run not yet taken; if so the run is
    // handed over.
    bool Take(const uint8_t* block, size_t size, FileRun* run);
    // Run files open now, in the ledger or handed over.
    size_t OpenRuns() const { return openRuns_->load(); }

private:
    static constexpr size_t kKeyBytes = 16;
    std::mutex lock_;
    uint8_t key_[kKeyBytes] = {};
    uint64_t nextNumber_ = 0;
    const size_t mostOpenRuns_;
    std::shared_ptr<std::atomic<size_t>> openRuns_;
    std::map<uint64_t, FileRun> runs_;
};

// Where the streams of one staged image find the ledger of the recording that writes it: the image
// holds one slot, every stream it makes keeps a reference, and a recording lends its ledger for as
// long as it writes. Streams are opened on libisofs's writing thread, which may still be ending
// when the recording takes its ledger back, so every use holds the lock that Lend takes too.
class StreamReadAhead;

class FileRunSlot {
public:
    FileRunSlot() = default;
    FileRunSlot(const FileRunSlot&) = delete;
    FileRunSlot& operator=(const FileRunSlot&) = delete;

    // A new reference for a stream; Release lets it go, and the last one frees the slot.
    FileRunSlot* Acquire();
    void Release();

    // Puts `ledger` in the slot (nullptr empties it); the caller keeps it alive until then.
    void Lend(FileRunLedger* ledger);
    // As the ledger's own calls; no ledger lent means no runs.
    bool Wants(uint64_t size);
    bool Register(FileRun run, uint8_t marker[kFileRunMarkerBytes]);

    // Puts the image's read-ahead of small files in the slot (nullptr empties it), for the streams
    // libisofs's writer opens; the caller keeps it alive until then.
    void LendReadAhead(StreamReadAhead* ahead);
    StreamReadAhead* ReadAhead();

private:
    ~FileRunSlot() = default;

    std::atomic<int> references_{1};
    std::mutex lock_;
    FileRunLedger* ledger_ = nullptr;
    StreamReadAhead* ahead_ = nullptr;
};
