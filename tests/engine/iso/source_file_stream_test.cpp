// The libisofs stream over a staged file, driven through libisofs's own stream calls.
#include "platform/imapi/iso/source_file_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "platform/diagnostics.h"
#include "platform/imapi/file_runs.h"
#include "platform/imapi/iso/iso_library.h"
#include "support/hidden_rewrite.h"
#include "support/stream_read_through.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

struct SourceFileStream : ::testing::Test {
    TempDir dir;
    std::vector<IsoStream*> streams;
    // The slot of the image the streams belong to.
    FileRunSlot* runs = new FileRunSlot();

    void SetUp() override { EnsureIsoLibrary(); }
    void TearDown() override {
        for (IsoStream* stream : streams) iso_stream_unref(stream);
        runs->Release();
    }

    IsoStream* Make(const std::string& path, uint64_t size, bool wholeFile = true, uint64_t offset = 0,
                    FileRunSlot* slot = nullptr) {
        SourceSpan span;
        span.path = path;
        span.size = size;
        span.offset = offset;
        span.wholeFile = wholeFile;
        IsoStream* stream = nullptr;
        EXPECT_EQ(1, NewSourceFileStream(span, slot ? slot : runs, &stream));
        streams.push_back(stream);
        return stream;
    }

    // The stream's bytes as libisofs reads them; "<failed>" when a call fails.
    static std::string ReadThrough(IsoStream* stream) { return ReadThroughStream(stream); }
};

TEST_F(SourceFileStream, ReadsTheFileThroughLibisofs) {
    std::string bytes(3 * 1024 * 1024 + 77, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 >> 3);
    IsoStream* stream = Make(dir.WriteFile("big.bin", bytes), bytes.size());
    EXPECT_TRUE(IsSourceFileStream(stream));
    EXPECT_EQ(static_cast<off_t>(bytes.size()), iso_stream_get_size(stream));
    EXPECT_EQ(1, iso_stream_is_repeatable(stream));
    EXPECT_EQ(bytes, ReadThrough(stream));
    EXPECT_EQ(bytes, ReadThrough(stream));  // repeatable
}

TEST_F(SourceFileStream, TakesTheFilesSizeAnewWhenRefreshed) {
    std::string path = dir.WriteFile("growing.txt", "12345");
    IsoStream* stream = Make(path, 5);
    std::ofstream(path, std::ios::app) << "678";
    EXPECT_EQ(5, iso_stream_get_size(stream));
    EXPECT_EQ("<failed>", ReadThrough(stream));  // laid out with 5 bytes, the file has 8
    EXPECT_EQ(1, iso_stream_update_size(stream));
    EXPECT_EQ(8, iso_stream_get_size(stream));
    EXPECT_EQ("12345678", ReadThrough(stream));
}

// Laid out (refreshed), then rewritten with its modification time put back before the generator
// reaches it: the times taken at layout still tell, since the status change time moved.
TEST_F(SourceFileStream, ARewriteSinceTheLayoutFailsEvenWithItsTimeRestored) {
    const std::string bytes(3 * 4096, 'a');
    const std::string path = dir.WriteFile("rewritten.bin", bytes);
    IsoStream* stream = Make(path, bytes.size());
    ASSERT_EQ(1, iso_stream_update_size(stream));
    RewriteHidingTheModificationTime(path, 4096, "other bytes", StatusChangeTime(path));
    DiagnosticsCaptureBegin();
    EXPECT_EQ("<failed>", ReadThrough(stream));
    const std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_NE(std::string::npos, diagnostics.find("cannot read " + path + ": it was changed while the disc was being "
                                                  "recorded (its status change time moved)"))
        << diagnostics;
}

TEST_F(SourceFileStream, ARangeKeepsItsSizeWhenRefreshed) {
    std::string path = dir.WriteFile("stash", "0123456789");
    IsoStream* stream = Make(path, 4, false, 3);
    EXPECT_EQ(1, iso_stream_update_size(stream));
    EXPECT_EQ(4, iso_stream_get_size(stream));
    EXPECT_EQ("3456", ReadThrough(stream));
}

TEST_F(SourceFileStream, RefreshNamesAFileThatIsGoneOrNotAFile) {
    std::string gone = dir.WriteFile("gone.txt", "x");
    unlink(gone.c_str());
    std::string folder = dir.MakeDir("folder");
    for (const std::string& path : {gone, folder}) {
        IsoStream* stream = Make(path, 1);
        DiagnosticsCaptureBegin();
        EXPECT_GT(0, RefreshSourceFileStream(stream)) << path;
        EXPECT_NE(std::string::npos, DiagnosticsCaptureEnd().find("cannot read " + path));
    }
}

// A file its folder's listing looked at is laid out the first time with what the listing found, with
// no look of its own; the reading then holds the file to it, and any later layout looks afresh.
TEST_F(SourceFileStream, TheFirstLayoutTakesTheListingsLookAndTheReadHoldsTheFileToIt) {
    std::string path = dir.WriteFile("folder/listed.txt", "listed");
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    ListedFileFacts facts;
    facts.size = 6;
    facts.device = info.st_dev;
    facts.inode = info.st_ino;
    facts.modifiedSeconds = info.st_mtim.tv_sec;
    facts.modifiedNanoseconds = static_cast<uint32_t>(info.st_mtim.tv_nsec);
    facts.changedSeconds = info.st_ctim.tv_sec;
    facts.changedNanoseconds = static_cast<uint32_t>(info.st_ctim.tv_nsec);
    SharedFolderPath* folder = NewSharedFolderPath(dir.path() + "/folder");
    IsoStream* stream = nullptr;
    ASSERT_EQ(1, NewFolderFileStream(folder, "listed.txt", 6, runs, &facts, &stream));
    streams.push_back(stream);
    ReleaseSharedFolderPath(folder);
    EXPECT_EQ("listed", ReadThrough(stream));

    // Rewritten at the same size with other times: the first layout does not see it, the read does.
    IsoStream* stale = nullptr;
    folder = NewSharedFolderPath(dir.path() + "/folder");
    facts.modifiedSeconds -= 10;
    ASSERT_EQ(1, NewFolderFileStream(folder, "listed.txt", 6, runs, &facts, &stale));
    streams.push_back(stale);
    ReleaseSharedFolderPath(folder);
    EXPECT_EQ(1, iso_stream_update_size(stale));
    DiagnosticsCaptureBegin();
    EXPECT_EQ("<failed>", ReadThrough(stale));
    EXPECT_NE(std::string::npos, DiagnosticsCaptureEnd().find("cannot read " + path + ": it was modified"));
    // A second layout looks at the file itself, and the read then agrees with it.
    EXPECT_EQ(1, iso_stream_update_size(stale));
    EXPECT_EQ("listed", ReadThrough(stale));
}

// Two names for one file share its bytes on the disc; distinct files and distinct ranges of the
// stash never do, even when their sizes agree.
TEST_F(SourceFileStream, ComparesEqualOnlyForTheSameFile) {
    std::string first = dir.WriteFile("first", "same");
    std::string second = dir.WriteFile("second", "same");
    std::string link = dir.path() + "/link";
    ASSERT_EQ(0, symlink(first.c_str(), link.c_str()));
    std::string stash = dir.WriteFile("stash", "abcdabcd");
    IsoStream* a = Make(first, 4);
    IsoStream* viaLink = Make(link, 4);
    IsoStream* b = Make(second, 4);
    IsoStream* range1 = Make(stash, 4, false, 0);
    IsoStream* range2 = Make(stash, 4, false, 4);
    for (IsoStream* stream : {a, viaLink, b}) ASSERT_EQ(1, iso_stream_update_size(stream));
    EXPECT_EQ(0, iso_stream_cmp_ino(a, viaLink, 0));
    EXPECT_NE(0, iso_stream_cmp_ino(a, b, 0));
    EXPECT_EQ(-iso_stream_cmp_ino(a, b, 0), iso_stream_cmp_ino(b, a, 0));
    EXPECT_NE(0, iso_stream_cmp_ino(range1, range2, 0));
    EXPECT_NE(0, iso_stream_cmp_ino(a, range1, 0));
    EXPECT_EQ(0, iso_stream_cmp_ino(range1, range1, 0));
}

}  // namespace

namespace {

// While its image's recording takes runs, a large file is opened and checked at once and then read as
// its marker and zeros; a small one, one of another image, or any file once runs end, is read as it is.
TEST_F(SourceFileStream, HandsLargeFilesOverAsRunsWhileRunsAreTaken) {
    std::string large(kSmallestFileRun + 5000, 'L');
    std::string small(kSmallestFileRun - 1, 's');
    IsoStream* largeStream = Make(dir.WriteFile("large.bin", large), large.size());
    IsoStream* smallStream = Make(dir.WriteFile("small.bin", small), small.size());
    IsoStream* rangeStream = Make(dir.WriteFile("stash", "x" + large + "tail"), large.size(), false, 1);
    FileRunSlot* otherImage = new FileRunSlot();
    IsoStream* otherStream = Make(dir.path() + "/large.bin", large.size(), true, 0, otherImage);
    otherImage->Release();  // the stream keeps it

    auto ledger = std::make_unique<FileRunLedger>();
    runs->Lend(ledger.get());
    EXPECT_EQ(small, ReadThrough(smallStream));
    EXPECT_EQ(large, ReadThrough(otherStream));
    EXPECT_EQ(0u, ledger->OpenRuns());
    for (IsoStream* stream : {largeStream, rangeStream}) {
        std::string read = ReadThrough(stream);
        ASSERT_EQ(large.size(), read.size());
        EXPECT_EQ(std::string(read.size() - kFileRunMarkerBytes, '\0'), read.substr(kFileRunMarkerBytes));
        FileRun run;
        ASSERT_TRUE(ledger->Take(reinterpret_cast<const uint8_t*>(read.data()), read.size(), &run));
        EXPECT_FALSE(ledger->Take(reinterpret_cast<const uint8_t*>(read.data()), read.size(), &run));  // once only
        EXPECT_EQ(stream == largeStream, run.Stamped());
        EXPECT_LE(0, run.Descriptor());
        EXPECT_EQ(large.size(), run.Size());
        EXPECT_EQ(stream == rangeStream ? 1u : 0u, run.Offset());
        EXPECT_EQ(stream == largeStream, run.WholeFile());
        std::string first(large.size(), '\0');
        EXPECT_EQ(static_cast<ssize_t>(first.size()),
                  pread(run.Descriptor(), &first[0], first.size(), static_cast<off_t>(run.Offset())));
        EXPECT_EQ(large, first);
    }
    runs->Lend(nullptr);
    ledger.reset();

    EXPECT_EQ(large, ReadThrough(largeStream));
    // A file changed before it was opened is refused at once, as it is when read.
    ASSERT_EQ(0, truncate((dir.path() + "/large.bin").c_str(), 10));
    ledger = std::make_unique<FileRunLedger>();
    runs->Lend(ledger.get());
    DiagnosticsCaptureBegin();
    EXPECT_EQ("<failed>", ReadThrough(largeStream));
    EXPECT_NE(std::string::npos, DiagnosticsCaptureEnd().find("size changed"));
    runs->Lend(nullptr);
}

}  // namespace
