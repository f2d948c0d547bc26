// The image recorder copying file runs: a source whose image holds marker blocks in place of some
// files' bytes, and the recorder putting each file's bytes exactly there, in whatever way the kernel
// allows between the two file systems, and refusing a file that changed after it was opened: in size,
// or rewritten in place. An image that ends in a tail of runs has them copied in without reading it.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <gtest/gtest.h>

#include "engine/engine_fakes.h"
#include "platform/diagnostics.h"
#include "support/hidden_rewrite.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

constexpr size_t kBlock = 2048;

size_t BlocksFor(size_t size) { return (size + kBlock - 1) / kBlock; }

// An image of plain bytes with runs at chosen blocks: each run's first block starts "RUN" and its
// number, the rest of its blocks are zeros, as the image generator leaves them.
class RunSource : public BytesSource {
public:
    RunSource() : BytesSource("") {}

    struct Run {
        std::string path;
        uint64_t offset;
        uint64_t size;
        bool wholeFile;
    };

    // Appends plain bytes (whole blocks) or a run to the image, and to what the image should become.
    void AddBytes(const std::string& bytes) {
        bytes_ += bytes;
        expected_ += bytes;
    }
    void AddRun(const Run& run, const std::string& contents) {
        std::string blocks(BlocksFor(run.size) * kBlock, '\0');
        std::string marker = "RUN" + std::to_string(runs_.size());
        blocks.replace(0, marker.size(), marker);
        bytes_ += blocks;
        expected_ += contents + std::string(blocks.size() - contents.size(), '\0');
        runs_.push_back(run);
    }
    const std::string& Expected() const { return expected_; }

    // Called with each run as it is handed over, before the recorder copies it.
    std::function<void(const Run&)> beforeCopy;
    int taken = 0;
    int failed = 0;

    // Hands the run over as the image generator does: the file opened, and a whole file stamped
    // with its size and modification time then.
    bool TakeFileRun(const uint8_t* block, FileRun* run) override {
        if (memcmp(block, "RUN", 3) != 0) return false;
        const Run& found = runs_.at(std::stoul(reinterpret_cast<const char*>(block) + 3));
        int fd = open(found.path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_LE(0, fd) << found.path;
        *run = FileRun(fd, found.path, found.offset, found.size, found.wholeFile);
        struct stat info;
        if (found.wholeFile && fstat(fd, &info) == 0)
            run->SetStamp(FileStamp{static_cast<uint64_t>(info.st_size), info.st_mtim, info.st_ctim});
        if (beforeCopy) beforeCopy(found);
        ++taken;
        return true;
    }
    void FileRunFailed() override { ++failed; }

    // Whether reading went past `offset`.
    bool ReadPast(uint64_t offset) const { return readThrough_ > offset; }
    int64_t Read(uint8_t* buffer, size_t size) override {
        const int64_t count = BytesSource::Read(buffer, size);
        if (count > 0) readThrough_ += static_cast<uint64_t>(count);
        return count;
    }

protected:
    const std::vector<Run>& Runs() const { return runs_; }

private:
    std::string expected_;
    std::vector<Run> runs_;
    uint64_t readThrough_ = 0;
};

// A source whose image ends in a tail of runs (file_runs.h): the runs added after StartTail, with
// the plain bytes between them, which must be zeros. It hands the tail over when `vouched`; else,
// as a generator whose plan the image did not confirm, it streams the tail as it streams any run.
class TailSource : public RunSource {
public:
    class Tail : public ImageTail {
    public:
        explicit Tail(TailSource& source) : source_(source) {}
        size_t Files() const override { return source_.tailRuns_.size(); }
        uint64_t FileOffset(size_t file) const override { return source_.tailRuns_[file].offset; }
        uint64_t FileBytes(size_t file) const override { return Run(file).size; }
        const FileStamp* FileStampAt(size_t) const override { return nullptr; }
        bool Open(size_t file, FileRun* run) override {
            const RunSource::Run& found = Run(file);
            if (source_.beforeOpen) source_.beforeOpen(found);
            int fd = open(found.path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                ReportDiagnostic("cannot read " + found.path, "gone");
                return false;
            }
            *run = FileRun(fd, found.path, found.offset, found.size, found.wholeFile);
            ++source_.opened;
            return true;
        }

    private:
        const RunSource::Run& Run(size_t file) const { return source_.Runs()[source_.tailRuns_[file].run]; }
        TailSource& source_;
    };

    void StartTail() { tailOffset_ = Size(); }
    void AddTailRun(const RunSource::Run& run, const std::string& contents) {
        tailRuns_.push_back({Size(), Runs().size()});
        AddRun(run, contents);
    }

    uint64_t TailOffset() const override { return tailOffset_ ? tailOffset_ : Size(); }
    ImageTail* TakeTail() override {
        ++asked;
        return vouched ? &tail_ : nullptr;
    }

    bool vouched = true;
    int asked = 0;
    int opened = 0;
    std::function<void(const RunSource::Run&)> beforeOpen;

private:
    struct Placed {
        uint64_t offset;
        size_t run;
    };
    uint64_t tailOffset_ = 0;
    std::vector<Placed> tailRuns_;
    Tail tail_{*this};
};

// A source file last modified a day ago, so that any write now changes its modification time
// whatever the granularity of the file system's clock.
void WriteAgedFile(const std::string& path, const std::string& contents) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_EQ(static_cast<ssize_t>(contents.size()), write(fd, contents.data(), contents.size()));
    struct timespec day_ago[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
    futimens(fd, day_ago);
    close(fd);
}

// Other bytes over the middle of the file, its size unchanged.
void RewriteMiddle(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const std::string other(4096, '#');
    EXPECT_EQ(static_cast<ssize_t>(other.size()), pwrite(fd, other.data(), other.size(), 5u << 20));
    close(fd);
}

WriteProgress NeverCancel() {
    return [](int64_t, int64_t) { return false; };
}

// Never cancels; keeps the last count of blocks done, and whether the counts only ever grew.
WriteProgress WatchProgress(int64_t* lastDone, bool* ordered) {
    return [lastDone, ordered](int64_t done, int64_t) {
        *ordered = *ordered && done >= *lastDone;
        *lastDone = done;
        return false;
    };
}

// Folders on two different file systems where this machine has them, so that both the in-kernel
// copy within one file system and the copy between two are taken.
std::vector<std::string> SourceFolders(const std::string& local) {
    std::vector<std::string> folders{local};
    struct stat shm, here;
    if (stat("/dev/shm", &shm) == 0 && stat(local.c_str(), &here) == 0 && shm.st_dev != here.st_dev) {
        // A folder of this process's own: test programs of several builds may run at once.
        static TempDir memory("/dev/shm");
        folders.push_back(memory.path());
    }
    return folders;
}

TEST(FileRunWriting, PutsEachRunsBytesAtItsPlaceAcrossChunksAndFileSystems) {
    TempDir dir, sources;
    for (const std::string& folder : SourceFolders(sources.path())) {
        const std::string large = Pattern(3 * 1024 * 1024 + 77, 1);
        const std::string small = Pattern(70000, 2);
        const std::string stash = Pattern(5 * kBlock + 100, 3);
        const std::string largePath = folder + "/large-run.bin";
        const std::string smallPath = folder + "/small-run.bin";
        const std::string stashPath = folder + "/stash-run.bin";
        for (auto [path, bytes] : {std::pair{largePath, &large}, {smallPath, &small}, {stashPath, &stash}}) {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_EQ(static_cast<ssize_t>(bytes->size()), write(fd, bytes->data(), bytes->size()));
            close(fd);
        }
        RunSource source;
        // A run starting just before the end of the recorder's first megabyte and going on for three
        // more; a small one followed by plain bytes in the same chunk; a range of a larger file; and a
        // run that ends the image, whose padding is never written.
        source.AddBytes(Pattern(1024 * 1024 - 2 * kBlock, 4));
        source.AddRun({largePath, 0, large.size(), true}, large);
        source.AddBytes(Pattern(3 * kBlock, 5));
        source.AddRun({smallPath, 0, small.size(), true}, small);
        source.AddBytes(Pattern(kBlock, 6));
        source.AddRun({stashPath, kBlock + 10, 2 * kBlock + 3, false}, stash.substr(kBlock + 10, 2 * kBlock + 3));
        source.AddRun({smallPath, 0, small.size(), true}, small);

        const std::string image = dir.path() + "/out.iso";
        unlink(image.c_str());
        int64_t lastDone = -1;
        bool ordered = true;
        HRESULT hr = MakeImageRecorder(image)->Write(source, WatchProgress(&lastDone, &ordered));
        ASSERT_EQ(S_OK, hr) << folder;
        EXPECT_EQ(4, source.taken) << folder;
        EXPECT_TRUE(ordered) << folder;
        EXPECT_EQ(static_cast<int64_t>(source.Size() / kBlock), lastDone) << folder;
        const std::string written = ReadWholeFile(image);
        ASSERT_EQ(source.Expected().size(), written.size()) << folder;
        EXPECT_TRUE(source.Expected() == written) << folder;
        for (const std::string& path : {largePath, smallPath, stashPath}) unlink(path.c_str());
    }
}

// The file is opened before its bytes are copied; a change in between fails the recording, names
// the file and leaves no image. A range of the stash may have more after it.
TEST(FileRunWriting, AFileChangedAfterItWasOpenedFailsTheWrite) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        bool wholeFile;
        const char* reason;  // nullptr: the write succeeds
    } cases[] = {
        {"shrank", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 100000)); }, true,
         "became shorter"},
        {"emptied", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 0)); }, true, "became shorter"},
        {"grew", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 20u << 20)); }, true, "size changed"},
        {"rewritten in place", RewriteMiddle, true, "modified while the disc was being recorded"},
        {"rewritten in place, its time restored",
         [](const std::string& path) {
             RewriteHidingTheModificationTime(path, 5u << 20, std::string(4096, '#'), StatusChangeTime(path));
         },
         true, "changed while the disc was being recorded (its status change time moved)"},
        {"stash grew", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 20u << 20)); }, false,
         nullptr},
    };
    TempDir dir, sources;
    for (const std::string& folder : SourceFolders(sources.path())) {
        for (const Case& c : cases) {
            const std::string path = folder + "/changing-run.bin";
            const std::string contents = Pattern(10u << 20, 7);
            WriteAgedFile(path, contents);
            RunSource source;
            source.AddBytes(Pattern(4 * kBlock, 8));
            source.AddRun({path, 0, contents.size(), c.wholeFile}, contents);
            source.beforeCopy = [&](const RunSource::Run& run) { c.change(run.path); };
            const std::string image = dir.path() + "/out.iso";
            unlink(image.c_str());
            DiagnosticsCaptureBegin();
            HRESULT hr = MakeImageRecorder(image)->Write(source, NeverCancel());
            std::string diagnostics = DiagnosticsCaptureEnd();
            unlink(path.c_str());
            if (!c.reason) {
                EXPECT_EQ(S_OK, hr) << c.what << " in " << folder << ": " << diagnostics;
                EXPECT_TRUE(source.Expected() == ReadWholeFile(image)) << c.what;
                continue;
            }
            EXPECT_EQ(IMAPI_E_FILEACCESS, hr) << c.what << " in " << folder;
            EXPECT_EQ(1, source.failed) << c.what;
            EXPECT_NE(std::string::npos, diagnostics.find("cannot read " + path)) << c.what << ": " << diagnostics;
            EXPECT_NE(std::string::npos, diagnostics.find(c.reason)) << c.what << ": " << diagnostics;
            EXPECT_EQ(std::vector<std::string>{}, FolderEntries(dir.path())) << c.what;
        }
    }
}

// One run's file failing while others wait in the queue, their files open: the recording names only
// that file, and every run file is closed when it ends.
TEST(FileRunWriting, ARunFailingWhileOthersWaitClosesThemAll) {
    TempDir dir, sources;
    RunSource source;
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        const std::string contents = Pattern((i == 0 ? 30u << 20 : 1u << 20), 20 + i);
        paths.push_back(sources.WriteFile("run" + std::to_string(i) + ".bin", contents));
        source.AddRun({paths.back(), 0, contents.size(), true}, contents);
        source.AddBytes(Pattern(kBlock, 30 + i));
    }
    source.beforeCopy = [&](const RunSource::Run& run) {
        if (run.path == paths[0]) {
            EXPECT_EQ(0, truncate(run.path.c_str(), 1000));
        }
    };
    const std::string image = dir.path() + "/out.iso";
    DiagnosticsCaptureBegin();
    HRESULT hr = MakeImageRecorder(image)->Write(source, NeverCancel());
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_EQ(IMAPI_E_FILEACCESS, hr);
    EXPECT_EQ(1, source.failed);
    EXPECT_NE(std::string::npos, diagnostics.find("cannot read " + paths[0])) << diagnostics;
    for (size_t i = 1; i < paths.size(); ++i) EXPECT_EQ(std::string::npos, diagnostics.find(paths[i])) << diagnostics;
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(dir.path()));
    EXPECT_EQ(std::vector<std::string>{}, OpenFilesUnder(sources.path()));
}

TEST(FileRunWriting, ACancelDuringALongRunStopsItAndKeepsTheOldImage) {
    TempDir dir;
    const std::string contents = Pattern(40u << 20, 9);
    const std::string path = dir.WriteFile("long-run.bin", contents);
    const std::string image = dir.WriteFile("out.iso", "");
    RunSource source;
    source.AddBytes(Pattern(kBlock, 10));
    source.AddRun({path, 0, contents.size(), true}, contents);
    int calls = 0;
    HRESULT hr = MakeImageRecorder(image)->Write(source, [&](int64_t, int64_t) { return ++calls > 2; });
    EXPECT_EQ(IMAPI_E_USERABORT, hr);
    EXPECT_EQ(0, source.failed);
    EXPECT_EQ("", ReadWholeFile(image));
    EXPECT_EQ((std::vector<std::string>{"long-run.bin", "out.iso"}), FolderEntries(dir.path()));
}

// An image whose last blocks are a tail of runs with zeros between them: taken, its files are
// copied in and nothing of it is read; not vouched for, it is read and its runs taken as they come.
// Either way the image is the same, up to its last block, which is a run's.
TEST(FileRunWriting, ATailIsCopiedInWithoutBeingReadOrReadWhenNotVouchedFor) {
    TempDir dir, sources;
    const std::string first = Pattern(3 * 1024 * 1024 + 77, 40);
    const std::string second = Pattern(41 * kBlock, 41);
    const std::string third = Pattern(70000, 42);
    const std::string firstPath = sources.WriteFile("first.bin", first);
    const std::string secondPath = sources.WriteFile("second.bin", second);
    const std::string thirdPath = sources.WriteFile("third.bin", third);
    for (bool vouched : {true, false}) {
        TailSource source;
        source.vouched = vouched;
        // Plain bytes that end inside the recorder's first megabyte read, so that a read of a whole
        // chunk would cross into the tail.
        source.AddBytes(Pattern(5 * kBlock, 43));
        source.StartTail();
        source.AddTailRun({firstPath, 0, first.size(), true}, first);
        source.AddBytes(std::string(kBlock, '\0'));
        source.AddTailRun({secondPath, 0, second.size(), true}, second);
        source.AddTailRun({thirdPath, 0, third.size(), true}, third);
        const std::string image = dir.path() + "/out.iso";
        unlink(image.c_str());
        int64_t lastDone = -1;
        bool ordered = true;
        HRESULT hr = MakeImageRecorder(image)->Write(source, WatchProgress(&lastDone, &ordered));
        ASSERT_EQ(S_OK, hr) << vouched;
        // Asked until it is taken or the tail is reached.
        EXPECT_TRUE(vouched ? source.asked == 1 : source.asked >= 1) << source.asked;
        EXPECT_EQ(vouched ? 3 : 0, source.opened);
        EXPECT_EQ(vouched ? 0 : 3, source.taken);
        EXPECT_EQ(!vouched, source.ReadPast(source.TailOffset())) << vouched;
        EXPECT_TRUE(ordered) << vouched;
        EXPECT_EQ(static_cast<int64_t>(source.Size() / kBlock), lastDone) << vouched;
        const std::string written = ReadWholeFile(image);
        ASSERT_EQ(source.Expected().size(), written.size()) << vouched;
        EXPECT_TRUE(source.Expected() == written) << vouched;
    }
}

// A tail file gone or changed when its turn comes fails the recording with its name, as any run's
// file, and leaves no image and no open file behind.
TEST(FileRunWriting, ATailFileGoneOrChangedFailsTheWrite) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        const char* reason;
    } cases[] = {
        {"gone", [](const std::string& path) { EXPECT_EQ(0, unlink(path.c_str())); }, "gone"},
        {"shrank", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 1000)); }, "became shorter"},
    };
    for (const Case& c : cases) {
        TempDir dir, sources;
        const std::string contents = Pattern(2u << 20, 44);
        const std::string kept = sources.WriteFile("kept.bin", contents);
        const std::string changing = sources.WriteFile("changing.bin", contents);
        TailSource source;
        source.AddBytes(Pattern(3 * kBlock, 45));
        source.StartTail();
        source.AddTailRun({kept, 0, contents.size(), true}, contents);
        source.AddTailRun({changing, 0, contents.size(), true}, contents);
        source.beforeOpen = [&](const RunSource::Run& run) {
            if (run.path == changing) c.change(run.path);
        };
        const std::string image = dir.path() + "/out.iso";
        DiagnosticsCaptureBegin();
        HRESULT hr = MakeImageRecorder(image)->Write(source, NeverCancel());
        std::string diagnostics = DiagnosticsCaptureEnd();
        EXPECT_EQ(IMAPI_E_FILEACCESS, hr) << c.what;
        EXPECT_EQ(1, source.failed) << c.what;
        EXPECT_NE(std::string::npos, diagnostics.find("cannot read " + changing)) << c.what << ": " << diagnostics;
        EXPECT_NE(std::string::npos, diagnostics.find(c.reason)) << c.what << ": " << diagnostics;
        EXPECT_EQ(std::string::npos, diagnostics.find(kept)) << c.what << ": " << diagnostics;
        EXPECT_EQ(std::vector<std::string>{}, FolderEntries(dir.path())) << c.what;
        EXPECT_EQ(std::vector<std::string>{}, OpenFilesUnder(sources.path())) << c.what;
    }
}

// A run that does not fit is the image's failure, not the file's.
TEST(FileRunWriting, AFullFileSystemDuringARunIsTheImagesFailure) {
    TempDir dir;
    std::string mountPoint = dir.MakeDir("small");
    if (geteuid() != 0 || mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    const std::string contents = Pattern(4u << 20, 11);
    const std::string path = dir.WriteFile("big-run.bin", contents);
    RunSource source;
    source.AddBytes(Pattern(kBlock, 12));
    source.AddRun({path, 0, contents.size(), true}, contents);
    DiagnosticsCaptureBegin();
    HRESULT hr = MakeImageRecorder(mountPoint + "/out.iso")->Write(source, NeverCancel());
    std::string diagnostics = DiagnosticsCaptureEnd();
    std::vector<std::string> left = FolderEntries(mountPoint);
    umount(mountPoint.c_str());
    EXPECT_EQ(IMAPI_E_FILEACCESS, hr);
    EXPECT_EQ(0, source.failed);
    EXPECT_NE(std::string::npos, diagnostics.find("No space left on device")) << diagnostics;
    EXPECT_EQ(std::string::npos, diagnostics.find("cannot read")) << diagnostics;
    EXPECT_TRUE(left.empty());
}

}  // namespace
