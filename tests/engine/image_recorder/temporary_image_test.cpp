// A run killed while it writes an image leaves nothing beside the old image: the new one has no
// name until it is complete. Where the file system cannot make unnamed files, the named temporary
// image left by a killed run is removed by the next write (the end-to-end tests kill runs there).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/engine_fakes.h"
#include "support/child_process.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace {

// Writes onto the empty image at `path` and is killed once part of the new image is written.
ChildResult WriteAndGetKilled(const std::string& path) {
    return RunInChild([&path] {
        BytesSource source(std::string(8u << 20, 'k'));
        return static_cast<int>(MakeImageRecorder(path)->Write(source, [](int64_t done, int64_t) {
            if (done > 0) raise(SIGKILL);
            return false;
        }));
    });
}

TEST(TemporaryImage, KilledWriteLeavesOnlyTheOldImage) {
    TempDir dir;
    std::string path = dir.WriteFile("out.iso", "");
    ChildResult result = WriteAndGetKilled(path);
    EXPECT_EQ(SIGKILL, result.signal) << result.errors;
    EXPECT_EQ(std::vector<std::string>{"out.iso"}, FolderEntries(dir.path()));
    EXPECT_EQ("", ReadWholeFile(path));
}

// What a killed run leaves where the file system has no unnamed files: a hidden temporary image
// that no live run holds. The next write removes exactly those, of this user, and nothing else.
TEST(TemporaryImage, NextWriteRemovesOnlyAbandonedTemporaryImages) {
    TempDir dir;
    std::string path = dir.WriteFile("out.iso", "");
    auto plant = [&](const std::string& name) { return dir.WriteFile(name, "partial"); };
    plant(".out.iso.partial-ABC123");
    plant(".out.iso.partial-xyz789");
    int live = open(plant(".out.iso.partial-LIVE00").c_str(), O_RDONLY);
    ASSERT_EQ(0, flock(live, LOCK_EX));
    plant(".out.iso.partial-notours");
    plant(".other.iso.partial-ABC123");
    ASSERT_EQ(0, symlink(path.c_str(), (dir.path() + "/.out.iso.partial-LINK00").c_str()));
    std::vector<std::string> stay = {".other.iso.partial-ABC123", ".out.iso.partial-LINK00", ".out.iso.partial-LIVE00",
                                     ".out.iso.partial-notours", "out.iso"};
    if (geteuid() == 0) {
        ASSERT_EQ(0, chown(plant(".out.iso.partial-nobody").c_str(), 65534, 65534));
        stay.insert(stay.begin() + 3, ".out.iso.partial-nobody");
    }
    BytesSource source(std::string(4096, 'n'));
    EXPECT_EQ(S_OK, MakeImageRecorder(path)->Write(source, [](int64_t, int64_t) { return false; }));
    close(live);
    EXPECT_EQ(stay, FolderEntries(dir.path()));
    EXPECT_EQ(std::string(4096, 'n'), ReadWholeFile(path));
}

}  // namespace
