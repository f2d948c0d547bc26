// The scan for optical drives on a machine without any: an empty list and not a word on stdout.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/imapi/recorder_device.h"
#include "support/child_process.h"

namespace {

TEST(BurnScan, AMachineWithoutOpticalDrivesHasNoneAndSaysNothing) {
    ChildResult child = RunInChild([] {
        std::vector<std::unique_ptr<RecorderDevice>> first = ScanOpticalDrives();
        // A second scan while the first one's devices live reuses libburn's drive list.
        std::vector<std::unique_ptr<RecorderDevice>> second = ScanOpticalDrives();
        first.clear();
        second.clear();
        std::vector<std::unique_ptr<RecorderDevice>> third = ScanOpticalDrives();
        return static_cast<int>(first.size() + second.size() + third.size());
    });
    EXPECT_EQ(0, child.wholeStatus);
    EXPECT_EQ("", child.output);
    EXPECT_EQ(0, child.signal);
}

TEST(BurnScan, ScansFromSeveralThreadsAtOnceAreSafe) {
    ChildResult child = RunInChild([] {
        std::vector<std::thread> threads;
        std::atomic<int> found{0};
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&found] { found += static_cast<int>(ScanOpticalDrives().size()); });
        for (std::thread& thread : threads) thread.join();
        return found.load();
    });
    EXPECT_EQ(0, child.wholeStatus);
    EXPECT_EQ("", child.output);
    EXPECT_EQ(0, child.signal);
}

}  // namespace
