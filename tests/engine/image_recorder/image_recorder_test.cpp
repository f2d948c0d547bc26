// The image recorder: a virtual rewritable CD whose disc is an image file.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/engine_fakes.h"
#include "platform/diagnostics.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

// Drives the recorder returned by MakeImageRecorder through its calls and compares the HRESULT
// with what is then on disk. Each test has its own TempDir, so a folder listing can reveal a
// leftover temporary file or partial image. In-memory or purpose-built sources supply the bytes,
// and failures that must explain themselves are read between DiagnosticsCaptureBegin and
// DiagnosticsCaptureEnd. The progress callback's return value steers a write: false, as here, lets
// it go on, and true ends it with IMAPI_E_USERABORT.
WriteProgress NeverCancel() {
    return [](int64_t, int64_t) { return false; };
}

TEST(ImageRecorder, IdentifiesItselfAsARewritableRecorder) {
    TempDir dir;
    auto recorder = MakeImageRecorder(dir.path() + "/out.iso");
    std::string vendor, product, revision;
    recorder->DisplayNames(&vendor, &product, &revision);
    EXPECT_EQ("Quarrend", vendor);
    EXPECT_EQ("Image Recorder", product);
    EXPECT_EQ("1.0", revision);
    EXPECT_EQ(RECORDER_CDRW, recorder->RecorderType());
    EXPECT_EQ(52, recorder->MaxWriteSpeed());
    // A speed is accepted, yet the reported maximum must stay at 52 afterwards.
    EXPECT_EQ(S_OK, recorder->SetWriteSpeed(4));
    EXPECT_EQ(52, recorder->MaxWriteSpeed());
    EXPECT_EQ(dir.path() + "/out.iso", recorder->Path());
    EXPECT_EQ(S_OK, recorder->Eject());
}

TEST(ImageRecorder, AbsentOrEmptyFileIsABlankDiscAndDataIsNot) {
    TempDir dir;
    struct Case {
        const char* content;  // nullptr: no file
        LONG flags;
        int64_t free;
    } cases[] = {{nullptr, 0x7, 360000}, {"", 0x7, 360000}, {"x", 0x6, 0}};
    for (const Case& c : cases) {
        std::string path = dir.path() + "/media.iso";
        // The cases share one path, so the previous file goes first; otherwise a case without
        // content could find an old one.
        unlink(path.c_str());
        if (c.content) dir.WriteFile("media.iso", c.content);
        MediaState media;
        ASSERT_EQ(S_OK, MakeImageRecorder(path)->QueryMedia(&media));
        EXPECT_EQ(MEDIA_CDDA_CDROM, media.type);
        EXPECT_EQ(c.flags, media.flags);
        EXPECT_EQ(c.free, media.freeBlocks);
        EXPECT_EQ(360000, media.capacityBlocks);
    }
}

TEST(ImageRecorder, WritesTheWholeImageAndReportsProgressToTheEnd) {
    TempDir dir;
    std::string path = dir.path() + "/out.iso";
    // 6 MiB plus one block, 3073 blocks in all, so the size is no whole number of MiB and a short
    // last piece must be written too.
    std::string bytes(3 * 2048 * 1024 + 2048, '\0');
    // Neighbouring bytes differ, so a lost or repeated byte shows in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    BytesSource source(bytes);
    int64_t lastDone = -1, lastTotal = -1;
    HRESULT hr = MakeImageRecorder(path)->Write(source, [&](int64_t done, int64_t total) {
        lastDone = done;
        lastTotal = total;
        return false;
    });
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(bytes, ReadWholeFile(path));
    EXPECT_EQ(static_cast<int64_t>(bytes.size() / 2048), lastTotal);
    EXPECT_EQ(lastTotal, lastDone);
    EXPECT_EQ(std::vector<std::string>{"out.iso"}, FolderEntries(dir.path()));
}

TEST(ImageRecorder, RefusesADiscWithDataAndLeavesItAlone) {
    TempDir dir;
    std::string path = dir.WriteFile("out.iso", "first image");
    BytesSource source(std::string(2048, 'a'));
    DiagnosticsCaptureBegin();
    EXPECT_EQ(IMAPI_E_DISCFULL, MakeImageRecorder(path)->Write(source, NeverCancel()));
    EXPECT_NE(std::string::npos, DiagnosticsCaptureEnd().find("erase"));
    EXPECT_EQ("first image", ReadWholeFile(path));
}

TEST(ImageRecorder, RefusesMoreThanTheDiscHolds) {
    TempDir dir;
    std::string path = dir.path() + "/out.iso";
    // One block more than the 360000 the disc holds. Read fails at once, and a failing read would
    // give IMAPI_E_FILEACCESS, so IMAPI_E_DISCFULL shows that the size alone is refused.
    class HugeSource : public ImageSource {
    public:
        uint64_t Size() const override { return 360001ull * 2048; }
        int64_t Read(uint8_t*, size_t) override { return -1; }
    } source;
    DiagnosticsCaptureBegin();
    EXPECT_EQ(IMAPI_E_DISCFULL, MakeImageRecorder(path)->Write(source, NeverCancel()));
    EXPECT_NE(std::string::npos, DiagnosticsCaptureEnd().find("360001"));
    EXPECT_FALSE(PathExists(path));
}

TEST(ImageRecorder, CancelLeavesTheTargetAsItWasAndNoTemporaryFile) {
    TempDir dir;
    // An empty file counts as a blank disc, so the write may start, and the file must still be
    // there, empty, after the cancel.
    std::string path = dir.WriteFile("out.iso", "");
    BytesSource source(std::string(16u << 20, 'b'));
    int calls = 0;
    // The first two calls return false and the third true, so the cancel comes after writing has
    // begun.
    HRESULT hr = MakeImageRecorder(path)->Write(source, [&](int64_t, int64_t) { return ++calls > 2; });
    EXPECT_EQ(IMAPI_E_USERABORT, hr);
    EXPECT_EQ("", ReadWholeFile(path));
    EXPECT_EQ(std::vector<std::string>{"out.iso"}, FolderEntries(dir.path()));
}

TEST(ImageRecorder, FailingSourceLeavesNoPartialImage) {
    TempDir dir;
    std::string path = dir.path() + "/out.iso";
    class BrokenSource : public ImageSource {
    public:
        uint64_t Size() const override { return 8u << 20; }
        int64_t Read(uint8_t* buffer, size_t size) override {
            // The first read fills the whole buffer and the second fails, so the error arrives
            // with data already delivered.
            if (reads++ > 0) return -1;
            memset(buffer, 1, size);
            return static_cast<int64_t>(size);
        }
        int reads = 0;
    } source;
    EXPECT_EQ(IMAPI_E_FILEACCESS, MakeImageRecorder(path)->Write(source, NeverCancel()));
    EXPECT_FALSE(PathExists(path));
    EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

TEST(ImageRecorder, QuickEraseEmptiesAndFullEraseZeroesThenEmpties) {
    TempDir dir;
    for (bool full : {false, true}) {
        std::string path = dir.WriteFile("out.iso", std::string(5000, 'z'));
        ASSERT_EQ(S_OK, MakeImageRecorder(path)->Erase(full));
        EXPECT_TRUE(PathExists(path));
        EXPECT_EQ("", ReadWholeFile(path));
    }
    // Erasing an absent image succeeds and must not create the file.
    EXPECT_EQ(S_OK, MakeImageRecorder(dir.path() + "/absent.iso")->Erase(false));
    EXPECT_FALSE(PathExists(dir.path() + "/absent.iso"));
}

TEST(ImageRecorder, MissingFolderIsAFileAccessFailureWithTheSystemsReason) {
    TempDir dir;
    BytesSource source(std::string(2048, 'c'));
    DiagnosticsCaptureBegin();
    HRESULT hr = MakeImageRecorder(dir.path() + "/no/such/out.iso")->Write(source, NeverCancel());
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_EQ(IMAPI_E_FILEACCESS, hr);
    EXPECT_NE(std::string::npos, diagnostics.find("No such file or directory")) << diagnostics;
}

TEST(ImageRecorder, FullFileSystemGivesTheWriteErrorAndNoPartialImage) {
    TempDir dir;
    std::string mountPoint = dir.MakeDir("small");
    // The mount is tried only as root. The 1 MiB file system cannot hold the 4 MiB image, so the
    // write runs out of space.
    if (geteuid() != 0 || mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    std::string path = mountPoint + "/out.iso";
    BytesSource source(std::string(4u << 20, 'd'));
    DiagnosticsCaptureBegin();
    HRESULT hr = MakeImageRecorder(path)->Write(source, NeverCancel());
    std::string diagnostics = DiagnosticsCaptureEnd();
    // Listed before the unmount, which takes the small file system's contents out of view. The
    // checks come after it, so a failed one cannot leave the mount behind.
    std::vector<std::string> left = FolderEntries(mountPoint);
    umount(mountPoint.c_str());
    EXPECT_EQ(IMAPI_E_FILEACCESS, hr);
    EXPECT_NE(std::string::npos, diagnostics.find("No space left on device")) << diagnostics;
    EXPECT_TRUE(left.empty());
}

}  // namespace
