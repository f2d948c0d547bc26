// The run copier on its own: a staged file's run copied into a new image at its offset, by
// copy_file_range within one file system, sendfile between two, or reads and writes where the kernel
// copies neither way; a file that changes while it is copied refused and named; a failure named for
// the side that failed; a cancel stopping the copy between steps. Copies are checked against guard
// bytes on both sides, so that a byte written one place too early or too late shows.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/imapi/file_runs.h"
#include "platform/imapi/image_recorder/file_run_copy.h"
#include "platform/imapi/image_recorder/image_hold.h"
#include "platform/imapi/image_recorder/run_copier.h"
#include "platform/imapi/image_recorder/temporary_image.h"
#include "support/file_contents.h"
#include "support/hidden_rewrite.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

constexpr uint64_t kBlock = 2048;
// The copier's step: a change made between two steps is met by the next one.
constexpr uint64_t kStep = 8u << 20;

// A new, unnamed image in a folder of its own, and what it holds.
class NewImage {
public:
    NewImage() : hold_(dir_.path() + "/out.iso"), image_(hold_) {
        EXPECT_EQ(S_OK, hold_.Start(ImageHold::Mode::kLook));
        EXPECT_EQ(S_OK, image_.Create());
    }

    TemporaryImage& image() { return image_; }

    void Fill(const std::string& bytes, uint64_t at) {
        EXPECT_EQ(S_OK, image_.WriteAt(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at));
    }
    std::string Read(uint64_t at, size_t size) const {
        std::string bytes(size, '\0');
        ssize_t count = pread(image_.Descriptor(), bytes.data(), size, static_cast<off_t>(at));
        bytes.resize(count < 0 ? 0 : static_cast<size_t>(count));
        return bytes;
    }

private:
    TempDir dir_;
    ImageHold hold_;
    TemporaryImage image_;
};

// Opens `path` as the image generator hands a run over: a whole file is stamped as it is then.
FileRun OpenRun(const std::string& path, uint64_t offset, uint64_t size, bool wholeFile, bool stamped = true) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_LE(0, fd) << path;
    FileRun run(fd, path, offset, size, wholeFile);
    struct stat info;
    if (wholeFile && stamped && fstat(fd, &info) == 0)
        run.SetStamp(FileStamp{static_cast<uint64_t>(info.st_size), info.st_mtim, info.st_ctim});
    return run;
}

// A file last modified a day ago, so that any write now moves its modification time whatever the
// grain of the file system's clock.
std::string WriteAgedFile(const std::string& folder, const std::string& name, const std::string& contents) {
    const std::string path = folder + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_EQ(static_cast<ssize_t>(contents.size()), write(fd, contents.data(), contents.size())) << path;
    const struct timespec dayAgo[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
    futimens(fd, dayAgo);
    close(fd);
    return path;
}

// Folders for source files: this machine's temporary folder, and shared memory where that is
// another file system (the kernel then copies with sendfile, not copy_file_range).
std::vector<std::string> SourceFolders(const TempDir& local) {
    std::vector<std::string> folders{local.path()};
    struct stat shm, here;
    if (stat("/dev/shm", &shm) == 0 && stat(local.path().c_str(), &here) == 0 && shm.st_dev != here.st_dev) {
        static TempDir memory("/dev/shm");
        folders.push_back(memory.path());
    }
    return folders;
}

struct Copied {
    HRESULT hr = E_FAIL;
    bool sourceFailed = false;
    std::vector<uint64_t> progress;
    std::string diagnostics;
};

// Copies the run at `at`; `between` runs at each step's end and may ask to stop.
Copied Copy(const FileRun& run, NewImage& image, uint64_t at,
            const std::function<bool(uint64_t)>& between = [](uint64_t) { return false; }) {
    Copied result;
    DiagnosticsCaptureBegin();
    result.hr = CopyFileRun(
        run, image.image(), at,
        [&](uint64_t copied) {
            result.progress.push_back(copied);
            return between(copied);
        },
        &result.sourceFailed);
    result.diagnostics = DiagnosticsCaptureEnd();
    return result;
}

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs of every shape land exactly at their place: ones shorter than a block, ones ending a byte
// either side of a block's end, a range from the middle of a file, ones crossing the copier's step,
// and a whole file. Between guard bytes that must stay as they were.
TEST(RunCopier, PutsEachRunsBytesExactlyAtItsPlace) {
    struct Case {
        uint64_t offset, size, at;
        bool wholeFile;
    } cases[] = {
        {0, 1, 0, false},
        {5, kBlock - 1, 3 * kBlock, false},
        {kBlock, kBlock + 1, kBlock, false},
        {kBlock - 1, kBlock, 11 * kBlock, false},
        {3, kStep + 1, 7 * kBlock, false},
        {0, 2 * kStep + 70001, 2 * kBlock, true},
    };
    TempDir sources;
    const std::string contents = Pattern(2 * kStep + 70001, 1);
    const std::string guard = Pattern(kBlock, 2);
    for (const std::string& folder : SourceFolders(sources)) {
        const std::string path = WriteAgedFile(folder, "source.bin", contents);
        for (const Case& c : cases) {
            SCOPED_TRACE(folder + ": " + std::to_string(c.size) + " bytes from " + std::to_string(c.offset) +
                         " to " + std::to_string(c.at));
            NewImage image;
            image.Fill(std::string(c.at, '\x5a'), 0);
            image.Fill(guard, c.at + c.size);
            Copied copied = Copy(OpenRun(path, c.offset, c.size, c.wholeFile), image, c.at);
            ASSERT_EQ(S_OK, copied.hr) << copied.diagnostics;
            EXPECT_FALSE(copied.sourceFailed);
            EXPECT_EQ("", copied.diagnostics);
            EXPECT_TRUE(std::string(c.at, '\x5a') == image.Read(0, c.at));
            EXPECT_TRUE(contents.substr(c.offset, c.size) == image.Read(c.at, c.size));
            EXPECT_TRUE(guard == image.Read(c.at + c.size, guard.size()));
            ASSERT_FALSE(copied.progress.empty());
            EXPECT_EQ(c.size, copied.progress.back());
            EXPECT_EQ((c.size + kStep - 1) / kStep, copied.progress.size());
        }
        unlink(path.c_str());
    }
}

// Where the kernel copies neither way (a source that is not a regular file), reads and writes do.
TEST(RunCopier, CopiesWithReadsAndWritesWhereTheKernelCannot) {
    NewImage image;
    const std::string before = Pattern(3 * kBlock, 3);
    image.Fill(before, 0);
    Copied copied = Copy(FileRun(open("/dev/zero", O_RDONLY | O_CLOEXEC), "/dev/zero", 0, kBlock + 7, false),
                         image, kBlock - 3);
    ASSERT_EQ(S_OK, copied.hr) << copied.diagnostics;
    EXPECT_TRUE(before.substr(0, kBlock - 3) == image.Read(0, kBlock - 3));
    EXPECT_TRUE(std::string(kBlock + 7, '\0') == image.Read(kBlock - 3, kBlock + 7));
    EXPECT_TRUE(before.substr(2 * kBlock + 4) == image.Read(2 * kBlock + 4, kBlock - 4));
}

// A file that changes while its run is copied (between two steps) fails the copy with a diagnostic
// naming it and saying what changed. A range of a file may have anything after it.
TEST(RunCopier, AFileChangingWhileCopiedIsRefusedAndNamed) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        bool wholeFile, stamped;
        const char* reason;  // nullptr: the copy succeeds
    } cases[] = {
        {"shrank", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 1u << 20)); }, true, true,
         "became shorter"},
        {"grew", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 20u << 20)); }, true, true,
         "its size changed from 10485760 to 20971520 bytes"},
        {"touched",
         [](const std::string& path) {
             EXPECT_EQ(0, utimensat(AT_FDCWD, path.c_str(), nullptr, 0));
         },
         true, true, "it was modified while the disc was being recorded"},
        {"rewritten, its time put back",
         [](const std::string& path) {
             RewriteHidingTheModificationTime(path, kStep + 10, std::string(100, '#'), StatusChangeTime(path));
         },
         true, true, "its status change time moved"},
        {"grew, not stamped", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 20u << 20)); }, true,
         false, "the file grew while it was being recorded"},
        {"a range's file grew", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 20u << 20)); },
         false, false, nullptr},
    };
    TempDir sources;
    const std::string contents = Pattern(10u << 20, 4);
    for (const std::string& folder : SourceFolders(sources)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + folder);
            const std::string path = WriteAgedFile(folder, "changing.bin", contents);
            NewImage image;
            bool changed = false;
            Copied copied = Copy(OpenRun(path, 0, contents.size(), c.wholeFile, c.stamped), image, kBlock,
                                 [&](uint64_t copiedSoFar) {
                                     if (copiedSoFar == kStep) {
                                         c.change(path);
                                         changed = true;
                                     }
                                     return false;
                                 });
            unlink(path.c_str());
            EXPECT_TRUE(changed);
            if (!c.reason) {
                EXPECT_EQ(S_OK, copied.hr) << copied.diagnostics;
                EXPECT_TRUE(contents == image.Read(kBlock, contents.size()));
                continue;
            }
            EXPECT_EQ(IMAPI_E_FILEACCESS, copied.hr);
            EXPECT_TRUE(copied.sourceFailed);
            EXPECT_TRUE(Mentions(copied.diagnostics, "cannot read " + path)) << copied.diagnostics;
            EXPECT_TRUE(Mentions(copied.diagnostics, c.reason)) << copied.diagnostics;
        }
    }
}

// Keeps the process's files below `bytes` while it lives, with SIGXFSZ ignored: a write past the
// limit fails with EFBIG, as on a file system that cannot hold the image.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = before_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, previous_);
    }

private:
    struct rlimit before_ = {};
    sighandler_t previous_ = SIG_DFL;
};

// The kernel's copy does not say which file failed: the copier names the image only for the
// errors that can only be the image's, and otherwise copies the rest again with a read and a write,
// whose failure names its own side.
TEST(RunCopier, AFailureNamesTheSideThatFailed) {
    TempDir sources;
    const std::string contents = Pattern(1u << 20, 5);
    const std::string file = WriteAgedFile(sources.path(), "source.bin", contents);
    const std::string folder = sources.MakeDir("a-folder");
    struct Case {
        const char* what;
        std::string path;
        bool limited;        // the image may not grow past 64 KiB
        bool sourceFailed;   // else the image failed
        const char* reason;
    } cases[] = {
        // copy_file_range answers EISDIR, which names neither file; the read then names the source.
        {"a folder in place of the file", folder, false, true, "Is a directory"},
        // The kernel's copy fails with EFBIG: the image's.
        {"the image cannot grow (kernel copy)", file, true, false, "File too large"},
        // Neither kernel call copies from a device: the image fails on a plain write.
        {"the image cannot grow (reads and writes)", "/dev/zero", true, false, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewImage image;
        FileRun run(open(c.path.c_str(), O_RDONLY | O_CLOEXEC), c.path, 0, contents.size(), false);
        ASSERT_LE(0, run.Descriptor()) << c.path;
        Copied copied;
        {
            std::unique_ptr<FileSizeLimit> limit(c.limited ? new FileSizeLimit(64u << 10) : nullptr);
            copied = Copy(run, image, 0);
        }
        EXPECT_EQ(IMAPI_E_FILEACCESS, copied.hr);
        EXPECT_EQ(c.sourceFailed, copied.sourceFailed);
        const std::string side = c.sourceFailed ? "cannot read " + c.path : "cannot write " + image.image().Describe();
        EXPECT_TRUE(Mentions(copied.diagnostics, side)) << copied.diagnostics;
        EXPECT_TRUE(Mentions(copied.diagnostics, c.reason)) << copied.diagnostics;
        EXPECT_FALSE(Mentions(copied.diagnostics, c.sourceFailed ? "cannot write" : "cannot read"))
            << copied.diagnostics;
    }
}

TEST(RunCopier, ACancelStopsTheCopyAtTheEndOfAStep) {
    TempDir sources;
    const std::string contents = Pattern(3 * kStep, 6);
    const std::string path = WriteAgedFile(sources.path(), "long.bin", contents);
    NewImage image;
    Copied copied = Copy(OpenRun(path, 0, contents.size(), true), image, 0, [](uint64_t) { return true; });
    EXPECT_EQ(IMAPI_E_USERABORT, copied.hr);
    EXPECT_FALSE(copied.sourceFailed);
    EXPECT_EQ("", copied.diagnostics);
    EXPECT_EQ(std::vector<uint64_t>{kStep}, copied.progress);
}

// The copier's thread: queued runs all land, each at its own place, and once it is done nothing is
// outstanding.
TEST(RunCopier, QueuedRunsAllLandAtTheirPlaces) {
    TempDir sources;
    NewImage image;
    std::vector<std::pair<std::string, uint64_t>> placed;
    uint64_t at = kBlock;
    RunCopier copier(image.image());
    for (unsigned i = 0; i < 5; ++i) {
        const std::string contents = Pattern((i + 1) * 300000 + i, 10 + i);
        const std::string path = WriteAgedFile(sources.path(), "run" + std::to_string(i), contents);
        EXPECT_EQ(S_OK, copier.Add(OpenRun(path, 0, contents.size(), true), at));
        placed.emplace_back(contents, at);
        at += (contents.size() + kBlock - 1) / kBlock * kBlock + kBlock;
    }
    EXPECT_EQ(S_OK, copier.Finish([] { return false; }));
    EXPECT_EQ(0u, copier.Outstanding());
    EXPECT_EQ(S_OK, copier.Failure());
    for (const auto& [contents, where] : placed) EXPECT_TRUE(contents == image.Read(where, contents.size())) << where;
}

// A run that fails stops the copier: Finish and every later Add answer that failure, the source
// named as the cause.
TEST(RunCopier, AFailedRunStopsTheQueue) {
    TempDir sources;
    NewImage image;
    const std::string contents = Pattern(1u << 20, 20);
    const std::string shrinking = WriteAgedFile(sources.path(), "shrinking", contents);
    const std::string fine = WriteAgedFile(sources.path(), "fine", contents);
    RunCopier copier(image.image());
    FileRun run = OpenRun(shrinking, 0, contents.size(), true);
    ASSERT_EQ(0, truncate(shrinking.c_str(), 1000));
    DiagnosticsCaptureBegin();
    EXPECT_EQ(S_OK, copier.Add(std::move(run), 0));
    EXPECT_EQ(IMAPI_E_FILEACCESS, copier.Finish([] { return false; }));
    EXPECT_EQ(IMAPI_E_FILEACCESS, copier.Add(OpenRun(fine, 0, contents.size(), true), 1u << 20));
    const std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_EQ(IMAPI_E_FILEACCESS, copier.Failure());
    EXPECT_TRUE(copier.SourceFailed());
    EXPECT_TRUE(Mentions(diagnostics, "cannot read " + shrinking)) << diagnostics;
    EXPECT_FALSE(Mentions(diagnostics, fine)) << diagnostics;
}

// A cancel while the caller waits stops the copy under way (one of a run far too long to end
// first); later runs are refused as cancelled, and the copier ends without copying the rest.
TEST(RunCopier, ACancelWhileWaitingStopsTheCopier) {
    NewImage image;
    RunCopier copier(image.image());
    auto endless = [] { return FileRun(open("/dev/zero", O_RDONLY | O_CLOEXEC), "/dev/zero", 0, 1ull << 40, false); };
    EXPECT_EQ(S_OK, copier.Add(endless(), 0));
    EXPECT_EQ(S_OK, copier.Add(endless(), 1ull << 41));
    EXPECT_EQ(IMAPI_E_USERABORT, copier.Finish([] { return true; }));
    EXPECT_EQ(IMAPI_E_USERABORT, copier.Add(endless(), 0));
    EXPECT_FALSE(copier.SourceFailed());
    EXPECT_LT(1ull << 40, copier.Outstanding());
}

}  // namespace
