// Small files read ahead of libisofs's writer: the writer's opens of our streams, in its order and
// out of it, with files changed before and after their read-ahead, and a stop with files unread.
#include "platform/imapi/iso/stream_read_ahead.h"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/diagnostics.h"
#include "platform/imapi/file_runs.h"
#include "platform/imapi/iso/iso_library.h"
#include "platform/imapi/iso/source_file_stream.h"
#include "platform/imapi/read_ahead_queue.h"
#include "support/stream_read_through.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

struct StreamReadAheadTest : ::testing::Test {
    TempDir dir;
    IsoImage* image = nullptr;
    FileRunSlot* slot = new FileRunSlot();
    std::unique_ptr<StreamReadAhead> ahead;
    std::vector<IsoStream*> streams;
    std::vector<std::string> paths;
    std::vector<std::string> contents;

    void SetUp() override {
        EnsureIsoLibrary();
        ASSERT_EQ(1, iso_image_new("READ_AHEAD", &image));
    }
    void TearDown() override {
        Stop();
        iso_image_unref(image);
        slot->Release();
    }

    // Files f000, f001, ... of distinct sizes and bytes in the image's root (libisofs's walk meets
    // them in that order), laid out as an image is; `large` more bytes for file `largeIndex`.
    void AddFiles(size_t count, size_t largeIndex = SIZE_MAX) {
        for (size_t i = 0; i < count; ++i) {
            char name[16];
            snprintf(name, sizeof name, "f%03zu", i);
            std::string bytes(100 + i * 37 + (i == largeIndex ? 100000 : 0), static_cast<char>('a' + i % 26));
            bytes[0] = static_cast<char>('0' + i % 10);
            SourceSpan span;
            span.path = dir.WriteFile(name, bytes);
            span.size = bytes.size();
            IsoStream* stream = nullptr;
            ASSERT_EQ(1, NewSourceFileStream(span, slot, &stream));
            ASSERT_EQ(1, iso_stream_update_size(stream));
            IsoFile* file = nullptr;
            ASSERT_LE(0, iso_tree_add_new_file(iso_image_get_root(image), name, stream, &file));
            streams.push_back(stream);
            paths.push_back(span.path);
            contents.push_back(bytes);
        }
    }

    void Start() {
        ahead = std::make_unique<StreamReadAhead>(image, false);
        slot->LendReadAhead(ahead.get());
    }
    void Stop() {
        slot->LendReadAhead(nullptr);
        ahead.reset();
    }

    // The stream's bytes as libisofs reads them; "<failed>" when a call fails.
    static std::string ReadThrough(IsoStream* stream) { return ReadThroughStream(stream); }
};

// Once a file is read ahead, what happens to it no longer reaches the disc. Its last byte was read
// while it still looked as when it was laid out, so the disc holds that version, whole, as it would
// if the writer had read it then; a disc never holds a mix of two versions.
TEST_F(StreamReadAheadTest, AFileChangedAfterItsReadAheadIsRecordedAsItWasRead) {
    AddFiles(10);
    Start();
    DiagnosticsCaptureBegin();
    EXPECT_EQ(contents[0], ReadThrough(streams[0]));
    for (int wait = 0; wait < 10000 && ahead->FilesDone() < streams.size(); ++wait) usleep(1000);
    ASSERT_EQ(streams.size(), ahead->FilesDone());
    std::ofstream(paths[5], std::ios::trunc) << std::string(contents[5].size(), 'X');  // rewritten, same size
    ASSERT_EQ(0, unlink(paths[6].c_str()));                                           // deleted
    ASSERT_EQ(0, truncate(paths[7].c_str(), 3));                                      // shortened
    std::ofstream(paths[8], std::ios::app) << "more";                                 // grown
    for (size_t i = 1; i < streams.size(); ++i) EXPECT_EQ(contents[i], ReadThrough(streams[i])) << paths[i];
    EXPECT_EQ("", DiagnosticsCaptureEnd());
}

// A file changed between the layout and its read-ahead fails its read there without a word; the
// writer then reads it itself and fails the recording naming it, as without the read-ahead.
TEST_F(StreamReadAheadTest, AFileChangedBeforeItsReadAheadFailsNamingItWhenTheWriterReachesIt) {
    AddFiles(10);
    std::ofstream(paths[3], std::ios::app) << "grown";
    ASSERT_EQ(0, unlink(paths[4].c_str()));
    DiagnosticsCaptureBegin();
    Start();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(contents[i], ReadThrough(streams[i]));
    EXPECT_EQ("", DiagnosticsCaptureEnd());  // nothing told before the writer reached the files
    for (size_t i : {3, 4}) {
        DiagnosticsCaptureBegin();
        EXPECT_EQ("<failed>", ReadThrough(streams[i])) << paths[i];
        EXPECT_NE(std::string::npos, DiagnosticsCaptureEnd().find("cannot read " + paths[i])) << paths[i];
    }
    for (size_t i = 5; i < streams.size(); ++i) EXPECT_EQ(contents[i], ReadThrough(streams[i])) << paths[i];
}

// The writer's order is predicted; a file it opens out of it (after files it passed over, or not
// read ahead at all) is read by the writer itself, now, and so are the files it passed over.
TEST_F(StreamReadAheadTest, FilesOpenedOutOfTheExpectedOrderAreReadByTheWriterItself) {
    AddFiles(12, 9);  // f009 is too large for the read-ahead
    SourceSpan span;
    span.path = dir.WriteFile("not-in-the-image", "elsewhere");
    span.size = 9;
    IsoStream* outside = nullptr;
    ASSERT_EQ(1, NewSourceFileStream(span, slot, &outside));
    Start();
    EXPECT_EQ(contents[6], ReadThrough(streams[6]));
    // Passed over, then changed and laid out again: what is read is the file as it is now.
    std::ofstream(paths[2], std::ios::trunc) << "rewritten since";
    ASSERT_EQ(1, iso_stream_update_size(streams[2]));
    EXPECT_EQ("rewritten since", ReadThrough(streams[2]));
    EXPECT_EQ(contents[1], ReadThrough(streams[1]));
    EXPECT_EQ(contents[6], ReadThrough(streams[6]));  // opened again
    for (size_t i = 7; i < streams.size(); ++i) EXPECT_EQ(contents[i], ReadThrough(streams[i])) << paths[i];
    EXPECT_EQ("elsewhere", ReadThrough(outside));
    iso_stream_unref(outside);
}

// A cancelled image stops its read-ahead with files unread (its workers waiting for room, or
// reading); streams opened after read their files themselves.
TEST_F(StreamReadAheadTest, StopsWithFilesLeftUnread) {
    AddFiles(400);
    Start();
    EXPECT_EQ(contents[0], ReadThrough(streams[0]));
    Stop();
    EXPECT_EQ(contents[1], ReadThrough(streams[1]));
    Start();
    Stop();  // at once, while the workers read
    EXPECT_EQ(contents[2], ReadThrough(streams[2]));
}

struct Item {
    size_t index = SIZE_MAX;
    uint64_t loaded = 0;
};
struct NoState {};

// The queue hands items over in increasing order, lets skipped ones go, and refuses (so that the
// taker loads itself) an item behind it, or any when no thread could be made.
TEST(ReadAheadQueue, HandsItemsOverInOrderOrRefuses) {
    auto load = [](size_t index, NoState&) { return Item{index, 10}; };
    ReadAheadQueue<Item, NoState> none(5, ReadAheadLimits{4, 100, 2, 0}, load);
    Item item;
    EXPECT_FALSE(none.Take(0, &item));

    ReadAheadQueue<Item, NoState> queue(50, ReadAheadLimits{4, 25, 2, 2}, load);
    for (size_t index : {0, 1, 7, 8, 30, 49}) {
        ASSERT_TRUE(queue.Take(index, &item)) << index;
        EXPECT_EQ(index, item.index);
    }
    EXPECT_FALSE(queue.Take(49, &item));
    EXPECT_FALSE(queue.Take(50, &item));

    ReadAheadQueue<Item, NoState> stopped(50, ReadAheadLimits{4, 25, 2, 2}, load);
    ASSERT_TRUE(stopped.Take(3, &item));
    EXPECT_FALSE(stopped.Take(2, &item));
    stopped.Stop();
    EXPECT_FALSE(stopped.Take(4, &item));
}

}  // namespace
