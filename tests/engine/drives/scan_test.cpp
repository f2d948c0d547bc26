// The scan for optical drives finds as many recorders as the kernel lists (none on a machine without
// drives) and says not a word on stdout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/imapi/recorder_device.h"
#include "support/child_process.h"

namespace {

// The kernel's own list of optical drives (from the CD-ROM driver, not from libburn), with whether
// each can write some medium.
struct KernelDrive {
    std::string name;
    bool writes = false;
};

std::vector<std::string> Columns(const std::string& line) {
    std::istringstream fields(line.substr(line.find(':') + 1));
    std::vector<std::string> columns;
    for (std::string field; fields >> field;) columns.push_back(field);
    return columns;
}

// No driver loaded means no drive: the file is absent.
std::vector<KernelDrive> KernelDrives() {
    std::ifstream info("/proc/sys/dev/cdrom/info");
    std::vector<KernelDrive> drives;
    for (std::string line; std::getline(info, line);) {
        std::vector<std::string> columns = Columns(line);
        if (line.rfind("drive name:", 0) == 0) {
            for (const std::string& name : columns) drives.push_back({name, false});
        } else if (line.rfind("Can write ", 0) == 0) {
            for (size_t i = 0; i < columns.size() && i < drives.size(); ++i)
                if (columns[i] == "1") drives[i].writes = true;
        }
    }
    return drives;
}

// How many recorders the scan must find; a skip reason when that cannot be known here.
int ExpectedRecorders(std::string* unknowable) {
    int recorders = 0;
    for (const KernelDrive& drive : KernelDrives()) {
        if (!drive.writes) continue;
        std::string path = "/dev/" + drive.name;
        // libburn lists the drives it can open read-write; one this user cannot open is not counted.
        if (access(path.c_str(), R_OK | W_OK) != 0) {
            *unknowable = path + " is a recorder this user cannot open read-write";
            return -1;
        }
        ++recorders;
    }
    return recorders;
}

TEST(BurnScan, FindsTheRecordersTheKernelListsAndSaysNothing) {
    std::string unknowable;
    int expected = ExpectedRecorders(&unknowable);
    if (expected < 0) GTEST_SKIP() << unknowable;
    ChildResult child = RunInChild([] {
        std::vector<std::unique_ptr<RecorderDevice>> first = ScanOpticalDrives();
        // A second scan while the first one's devices live reuses libburn's drive list.
        std::vector<std::unique_ptr<RecorderDevice>> second = ScanOpticalDrives();
        if (first.size() != second.size()) return 100;
        first.clear();
        second.clear();
        std::vector<std::unique_ptr<RecorderDevice>> third = ScanOpticalDrives();
        return static_cast<int>(third.size());
    });
    EXPECT_EQ(expected, child.wholeStatus);
    EXPECT_EQ("", child.output);
    EXPECT_EQ(0, child.signal);
}

TEST(BurnScan, ScansFromSeveralThreadsAtOnceAreSafe) {
    std::string unknowable;
    int expected = ExpectedRecorders(&unknowable);
    if (expected < 0) GTEST_SKIP() << unknowable;
    constexpr int kThreads = 8;
    ChildResult child = RunInChild([] {
        std::vector<std::thread> threads;
        std::atomic<int> found{0};
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&found] { found += static_cast<int>(ScanOpticalDrives().size()); });
        for (std::thread& thread : threads) thread.join();
        return found.load();
    });
    EXPECT_EQ(expected * kThreads, child.wholeStatus);
    EXPECT_EQ("", child.output);
    EXPECT_EQ(0, child.signal);
}

}  // namespace
