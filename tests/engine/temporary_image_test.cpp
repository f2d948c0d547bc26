// A run killed while it writes an image leaves nothing beside the old image: the new one has no
// name until it is complete, and where the file system cannot make unnamed files, the named
// temporary image left by a killed run is removed by the next write.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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

// A small FAT file system on a loop device: FAT has no unnamed files.
class FatFolder {
public:
    explicit FatFolder(const TempDir& dir) : image_(dir.path() + "/fat.img"), mountPoint_(dir.MakeDir("fat")) {
        if (geteuid() != 0) return;
        std::string make = "mkfs.vfat -C " + image_ + " 32768 >/dev/null 2>&1";
        std::string attach = "mount -o loop " + image_ + " " + mountPoint_ + " 2>/dev/null";
        mounted_ = system(make.c_str()) == 0 && system(attach.c_str()) == 0;
    }
    ~FatFolder() {
        if (mounted_) umount(mountPoint_.c_str());
    }
    bool mounted() const { return mounted_; }
    const std::string& path() const { return mountPoint_; }

private:
    std::string image_;
    std::string mountPoint_;
    bool mounted_ = false;
};

TEST(TemporaryImage, WithoutUnnamedFilesTheNextWriteRemovesWhatAKilledOneLeft) {
    TempDir dir;
    FatFolder fat(dir);
    if (!fat.mounted()) GTEST_SKIP() << "needs root, mkfs.vfat and a loop device";
    std::string path = fat.path() + "/out.iso";
    close(open(path.c_str(), O_WRONLY | O_CREAT, 0644));
    ASSERT_EQ(SIGKILL, WriteAndGetKilled(path).signal);
    std::vector<std::string> left = FolderEntries(fat.path());
    ASSERT_EQ(2u, left.size());
    EXPECT_EQ(0u, left[0].rfind(".out.iso.partial-", 0)) << left[0];
    // A temporary image that a live run holds, and files that only look alike, stay.
    std::string live = fat.path() + "/.out.iso.partial-LIVE00";
    int held = open(live.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    close(open((fat.path() + "/.out.iso.partial-notours").c_str(), O_WRONLY | O_CREAT, 0600));
    BytesSource source(std::string(4096, 'n'));
    EXPECT_EQ(S_OK, MakeImageRecorder(path)->Write(source, [](int64_t, int64_t) { return false; }));
    close(held);
    EXPECT_EQ((std::vector<std::string>{".out.iso.partial-LIVE00", ".out.iso.partial-notours", "out.iso"}),
              FolderEntries(fat.path()));
    EXPECT_EQ(std::string(4096, 'n'), ReadWholeFile(path));
}

}  // namespace
