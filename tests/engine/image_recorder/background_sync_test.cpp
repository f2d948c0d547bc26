// The flushes that store the new image on the device while it is written: when they come, what a
// failed one leaves for the final check (the kernel tells one sync only of a writeback error), and
// that stopping waits for a flush under way, so that the file is never closed beneath it.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/imapi/image_recorder/background_sync.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kEvery = 1000;

// A flush that counts its calls and answers the errors it is given, one per call, then 0.
struct ScriptedFlush {
    std::mutex lock;
    std::condition_variable called;
    int calls = 0;
    std::vector<int> answers;

    BackgroundSync::Flush Function() {
        return [this] {
            std::lock_guard<std::mutex> hold(lock);
            int answer = calls < static_cast<int>(answers.size()) ? answers[calls] : 0;
            ++calls;
            called.notify_all();
            return answer;
        };
    }
    bool WaitForCalls(int wanted) {
        std::unique_lock<std::mutex> hold(lock);
        return called.wait_for(hold, 10s, [&] { return calls >= wanted; });
    }
    int Calls() {
        std::lock_guard<std::mutex> hold(lock);
        return calls;
    }
};

TEST(BackgroundSync, FlushesOnceEnoughBytesCameFromAnyThread) {
    ScriptedFlush flush;
    BackgroundSync sync(flush.Function(), kEvery);
    sync.Wrote(kEvery - 1);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(0, flush.Calls()) << "flushed before enough bytes were written";

    // Writes from two threads, as the recorder and its run copier make them.
    std::thread copier([&] {
        for (int i = 0; i < 100; ++i) sync.Wrote(kEvery / 10);
    });
    for (int i = 0; i < 100; ++i) sync.Wrote(kEvery / 10);
    copier.join();
    EXPECT_TRUE(flush.WaitForCalls(1));
    EXPECT_EQ(0, sync.Stop());
    // At most one flush per `every` bytes: 20,999 bytes give 1 to 20 of them.
    EXPECT_LE(flush.Calls(), 20);
}

// The first real failure is kept for the final check and ends the flushing; a file system that
// cannot flush the file (EINVAL) only ends it, for the final fsync to judge.
TEST(BackgroundSync, KeepsTheFirstFailureAndStops) {
    struct Case {
        std::vector<int> answers;
        int kept;
        int calls;
    };
    for (const Case& c : {Case{{EIO, ENOSPC}, EIO, 1}, Case{{0, ENOSPC}, ENOSPC, 2}, Case{{EINVAL, EIO}, 0, 1}}) {
        ScriptedFlush flush;
        flush.answers = c.answers;
        BackgroundSync sync(flush.Function(), kEvery);
        for (int round = 0; round < c.calls; ++round) {
            sync.Wrote(kEvery);
            ASSERT_TRUE(flush.WaitForCalls(round + 1));
        }
        sync.Wrote(kEvery);  // no flush comes after the one that ended it
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(c.kept, sync.Failure()) << "answers " << c.answers[0] << ", " << c.answers[1];
        EXPECT_EQ(c.kept, sync.Stop());
        EXPECT_EQ(c.calls, flush.Calls());
    }
}

TEST(BackgroundSync, StopWaitsForTheFlushUnderWay) {
    std::atomic<bool> inFlush{false}, flushEnded{false};
    BackgroundSync sync(
        [&] {
            inFlush = true;
            std::this_thread::sleep_for(200ms);
            flushEnded = true;
            return 0;
        },
        kEvery);
    sync.Wrote(kEvery);
    while (!inFlush) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(0, sync.Stop());
    EXPECT_TRUE(flushEnded);
}

// The real flush, on a real file: what it was given to write is on the file, and it fails no file
// system the tests run on.
TEST(BackgroundSync, FlushesARealFile) {
    TempDir dir;
    std::string path = dir.WriteFile("image", "");
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    {
        BackgroundSync sync(fd);
        std::string bytes(1 << 20, 'f');
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(static_cast<ssize_t>(bytes.size()), pwrite(fd, bytes.data(), bytes.size(), off_t(i) << 20));
            sync.Wrote(bytes.size());
        }
        EXPECT_EQ(0, sync.Stop());
    }
    close(fd);
    EXPECT_EQ(40u << 20, ReadWholeFile(path).size());
}

}  // namespace
