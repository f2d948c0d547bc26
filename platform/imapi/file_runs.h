// Staged files whose bytes a recorder moves itself.
//
// While a recording to such a recorder runs, each large staged file that libisofs opens is checked
// and kept open here, and libisofs is given in its place a marker (a key drawn for this recording
// and the run's number) followed by zeros. The recorder, meeting a marker at the start of a block of
// the image, takes the run and copies the file's bytes in the kernel instead of taking them through
// libisofs, its ring buffer and the recorder's own buffer. The key is random, so no file's contents
// can pass for a marker. One recording at a time takes runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

    static constexpr uint64_t kBlockBytes = 2048;

private:
    int descriptor_ = -1;
    std::string path_;
    uint64_t offset_ = 0;
    uint64_t size_ = 0;
    bool wholeFile_ = true;
};

// The marker's length; the rest of a run's first block, and its other blocks, are zeros.
constexpr size_t kFileRunMarkerBytes = 24;
// Smaller files go through libisofs as they are: for them a copy costs less than the bookkeeping.
constexpr uint64_t kSmallestFileRun = 64u << 10;
// Runs registered but not yet taken each hold a file open; libisofs runs ahead of the recorder by
// its ring buffer, so their number is small, but it is capped well below any descriptor limit.
constexpr size_t kMostWaitingFileRuns = 256;

// Starts taking runs for a recording (with a new key) and stops again; stopping closes the files of
// runs nobody took.
void BeginFileRuns();
void EndFileRuns();

// Whether a file of `size` bytes opened now would be taken as a run.
bool WantsFileRun(uint64_t size);

// Keeps the run and writes its marker; false (the run closed) when runs are no longer taken, and
// the file is then read as usual.
bool RegisterFileRun(FileRun run, uint8_t marker[kFileRunMarkerBytes]);

// Whether `block` begins with a marker of this recording; if so the run is handed over.
bool TakeFileRun(const uint8_t* block, size_t size, FileRun* run);
