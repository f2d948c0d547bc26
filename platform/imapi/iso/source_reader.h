// Reads one staged source for the image generator: large reads from the file, handed out in the
// small pieces the generator asks for, and strict about the file. It must still hold exactly the
// bytes the image was laid out with; a file that vanished, shrank, grew or cannot be read fails
// the read with a diagnostic that names it, rather than letting the image carry zeros. A whole
// file must also keep its size and modification time from its opening until its last byte is
// read: one rewritten meanwhile would land on the disc as a mix of two versions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/imapi/file_runs.h"

// Where a staged file's bytes are: a whole file, or a range of a larger one (the stash).
struct SourceSpan {
    std::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    bool wholeFile = true;  // the span is the whole file, so the file's size must equal `size`
    // A whole file's size and modification time when the image was laid out, if they were looked at
    // then; otherwise they are taken when the file is opened.
    bool stamped = false;
    FileStamp stamp;
};

class SourceReader {
public:
    // The largest read made from the file; a smaller file is read in one go.
    static constexpr size_t kChunkBytes = 1u << 20;

    // `span` must outlive the reader.
    explicit SourceReader(const SourceSpan& span, size_t chunkBytes = kChunkBytes);
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // Opens the file and checks that it is a regular file of the expected size (a stamped span's
    // file was looked at when the image was laid out: it is checked as it is read instead, which
    // saves a system call per file). False, with a diagnostic, when it is not.
    bool Open();
    // Opens and checks as Open does, then hands the file over instead of reading it: the descriptor,
    // or -1 (with a diagnostic) when Open would fail.
    int OpenDescriptor();
    // Opens as OpenDescriptor does and hands the file over as a run of the span, with the file's
    // stamp when it is whole; false (with a diagnostic) when Open would fail.
    bool OpenRun(FileRun* run);
    // Copies up to `count` bytes; answers the count, 0 once the span is delivered, -1 (with a
    // diagnostic) when the file changed or could not be read.
    int64_t Read(void* buffer, size_t count);
    // Closes the file and gives the buffer back.
    void Close();
    // The file as it was opened (a whole file's; a range of the stash has none).
    const FileStamp& Stamp() const { return stamp_; }
    // Fails without a diagnostic from now on: for a reader on another thread than the image's,
    // whose failure the image's thread meets again when it reads the file itself.
    void Quiet() { quiet_ = true; }

private:
    bool OpenAndCheck();
    bool CheckFile();
    bool Refill();
    bool CheckUnchanged();
    void ReportContentsOfAnEmptyFile();
    bool Fail(const std::string& reason);

    const SourceSpan& span_;
    size_t chunkBytes_;
    int fd_ = -1;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    size_t filled_ = 0;
    size_t taken_ = 0;
    uint64_t readFromFile_ = 0;  // bytes of the span read into the buffer so far
    uint64_t delivered_ = 0;
    FileStamp stamp_;
    bool quiet_ = false;
};
