// The reader behind staged files: exact bytes whatever the piece sizes, and a clear failure (with
// the file named) for a file that is gone, changed size or cannot be read.
#include "platform/imapi/iso/source_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/diagnostics.h"
#include "support/hidden_rewrite.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace {

constexpr size_t kSmallChunk = 4096;

std::string Pattern(size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(((i + seed) * 2654435761u) >> 13);
    return bytes;
}

SourceSpan WholeFile(const std::string& path, uint64_t size) {
    SourceSpan span;
    span.path = path;
    span.size = size;
    return span;
}

// Reads the span to its end in pieces of `piece` bytes; "" with *failed set when a read fails.
std::string ReadAll(SourceReader& reader, size_t piece, bool* failed) {
    std::string out;
    std::string buffer(piece, '\0');
    *failed = false;
    for (;;) {
        int64_t count = reader.Read(&buffer[0], piece);
        if (count < 0) {
            *failed = true;
            return "";
        }
        if (count == 0) return out;
        out.append(buffer, 0, static_cast<size_t>(count));
    }
}

TEST(SourceReader, DeliversTheExactBytesWhateverTheSizesOfFileChunkAndPiece) {
    TempDir dir;
    const size_t sizes[] = {0, 1, 2047, 2048, 2049, kSmallChunk - 1, kSmallChunk, kSmallChunk + 1, 3 * kSmallChunk + 5};
    const size_t pieces[] = {1, 2048, 7000};
    for (size_t size : sizes) {
        std::string bytes = Pattern(size);
        std::string path = dir.WriteFile("file" + std::to_string(size), bytes);
        SourceSpan span = WholeFile(path, size);
        for (size_t piece : pieces) {
            SourceReader reader(span, kSmallChunk);
            ASSERT_TRUE(reader.Open()) << size;
            bool failed = false;
            EXPECT_EQ(bytes, ReadAll(reader, piece, &failed)) << size << " in pieces of " << piece;
            EXPECT_FALSE(failed);
            EXPECT_EQ(0, reader.Read(&bytes[0], 0));
        }
    }
}

TEST(SourceReader, DeliversARangeOfALargerFile) {
    TempDir dir;
    std::string bytes = Pattern(5 * kSmallChunk);
    SourceSpan span;
    span.path = dir.WriteFile("stash", bytes);
    span.offset = 1000;
    span.size = 2 * kSmallChunk + 3;
    span.wholeFile = false;
    SourceReader reader(span, kSmallChunk);
    ASSERT_TRUE(reader.Open());
    bool failed = false;
    EXPECT_EQ(bytes.substr(1000, span.size), ReadAll(reader, 2048, &failed));
    EXPECT_FALSE(failed);
}

TEST(SourceReader, CanBeOpenedAgainAfterClosing) {
    TempDir dir;
    std::string bytes = Pattern(10000);
    SourceSpan span = WholeFile(dir.WriteFile("again", bytes), bytes.size());
    SourceReader reader(span, kSmallChunk);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(reader.Open());
        bool failed = false;
        EXPECT_EQ(bytes, ReadAll(reader, 2048, &failed));
        reader.Close();
    }
}

// A change to the file before it is opened: the open fails and says why.
TEST(SourceReader, RefusesAFileThatChangedBeforeItWasOpened) {
    struct Case {
        const char* what;
        void (*change)(const std::string& path);
        const char* reason;
    } cases[] = {
        {"vanished", [](const std::string& path) { unlink(path.c_str()); }, "No such file"},
        {"shrank", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), 5000)); },
         "size changed from 10000 to 5000"},
        {"grew", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; },
         "size changed from 10000 to 10004"},
        {"became a folder",
         [](const std::string& path) {
             unlink(path.c_str());
             mkdir(path.c_str(), 0755);
         },
         "no longer a regular file"},
        // Opened the plain way, a FIFO with no writer would never answer.
        {"became a FIFO",
         [](const std::string& path) {
             unlink(path.c_str());
             mkfifo(path.c_str(), 0644);
         },
         "no longer a regular file"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SourceSpan span = WholeFile(dir.WriteFile("changing.bin", Pattern(10000)), 10000);
        c.change(span.path);
        SourceReader reader(span, kSmallChunk);
        DiagnosticsCaptureBegin();
        EXPECT_FALSE(reader.Open()) << c.what;
        std::string diagnostics = DiagnosticsCaptureEnd();
        EXPECT_NE(std::string::npos, diagnostics.find("cannot read " + span.path)) << c.what << ": " << diagnostics;
        EXPECT_NE(std::string::npos, diagnostics.find(c.reason)) << c.what << ": " << diagnostics;
        char byte;
        EXPECT_EQ(-1, reader.Read(&byte, 1)) << c.what;
    }
}

// A change while the file is being read: the read that meets it fails instead of padding or
// cutting the file.
TEST(SourceReader, FailsWhenTheFileChangesWhileItIsRead) {
    struct Case {
        const char* what;
        void (*change)(const std::string& path);
        const char* reason;
    } cases[] = {
        {"shrank", [](const std::string& path) { EXPECT_EQ(0, truncate(path.c_str(), kSmallChunk + 10)); },
         "became shorter"},
        {"grew", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }, "grew"},
        // The same size, other bytes in a part not read yet: without a look at the file once it is
        // read, the disc would hold a mix of the two versions.
        {"rewritten in place",
         [](const std::string& path) {
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(2 * kSmallChunk);
             file << "other bytes";
         },
         "modified while the disc was being recorded"},
        // The same, its modification time then put back: the status change time still moved.
        {"rewritten in place, its time restored",
         [](const std::string& path) {
             RewriteHidingTheModificationTime(path, 2 * kSmallChunk, "other bytes", StatusChangeTime(path));
         },
         "changed while the disc was being recorded (its status change time moved)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string bytes = Pattern(3 * kSmallChunk);
        SourceSpan span = WholeFile(dir.WriteFile("changing.bin", bytes), bytes.size());
        // Last modified a day ago, so that the change shows whatever the file system clock's grain.
        struct timespec dayAgo[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, span.path.c_str(), dayAgo, 0));
        SourceReader reader(span, kSmallChunk);
        ASSERT_TRUE(reader.Open());
        std::string first(2048, '\0');
        ASSERT_EQ(2048, reader.Read(&first[0], first.size()));
        EXPECT_EQ(bytes.substr(0, 2048), first);
        c.change(span.path);
        DiagnosticsCaptureBegin();
        bool failed = false;
        ReadAll(reader, 2048, &failed);
        std::string diagnostics = DiagnosticsCaptureEnd();
        EXPECT_TRUE(failed) << c.what;
        EXPECT_NE(std::string::npos, diagnostics.find("cannot read " + span.path)) << c.what << ": " << diagnostics;
        EXPECT_NE(std::string::npos, diagnostics.find(c.reason)) << c.what << ": " << diagnostics;
    }
}

// A file the system makes as it is read tells a size of 0; its contents had no room on the disc.
TEST(SourceReader, StoresAFileOfSizeZeroWithContentsEmptyAndSaysSo) {
    SourceSpan span = WholeFile("/proc/self/status", 0);
    SourceReader reader(span, kSmallChunk);
    DiagnosticsCaptureBegin();
    ASSERT_TRUE(reader.Open());
    bool failed = false;
    EXPECT_EQ("", ReadAll(reader, 2048, &failed));
    EXPECT_FALSE(failed);
    std::string diagnostics = DiagnosticsCaptureEnd();
    EXPECT_NE(std::string::npos, diagnostics.find("/proc/self/status: stored as an empty file")) << diagnostics;

    TempDir dir;
    SourceSpan empty = WholeFile(dir.WriteFile("empty", ""), 0);
    SourceReader emptyReader(empty, kSmallChunk);
    DiagnosticsCaptureBegin();
    ASSERT_TRUE(emptyReader.Open());
    EXPECT_EQ("", DiagnosticsCaptureEnd());  // a file that is really empty is nothing to report
}

TEST(SourceReader, RefusesAStashShorterThanTheStagedRange) {
    TempDir dir;
    SourceSpan span;
    span.path = dir.WriteFile("stash", Pattern(3000));
    span.offset = 2048;
    span.size = 2048;
    span.wholeFile = false;
    SourceReader reader(span, kSmallChunk);
    DiagnosticsCaptureBegin();
    EXPECT_FALSE(reader.Open());
    EXPECT_NE(std::string::npos, DiagnosticsCaptureEnd().find("shorter than staged"));
}

}  // namespace
