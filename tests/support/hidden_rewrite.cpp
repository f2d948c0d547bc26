/*
 * Changes a file's bytes while its modification time stays the same, and checks through gtest that
 * the status change time has moved.
 */
#include "support/hidden_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

struct timespec StatusChangeTime(const std::string& path) {
    struct stat info = {};
    EXPECT_EQ(0, stat(path.c_str(), &info)) << path;
    return info.st_ctim;
}

void RewriteHidingTheModificationTime(const std::string& path, uint64_t offset, const std::string& bytes,
                                      const struct timespec& changedBefore) {
    struct stat before = {};
    ASSERT_EQ(0, stat(path.c_str(), &before)) << path;
    // Saved before the first write, so that each attempt restores the original times.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_LE(0, fd) << path;
        EXPECT_EQ(static_cast<ssize_t>(bytes.size()), pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)));
        // Must follow the write, which sets a new modification time; this call itself updates the
        // status change time.
        EXPECT_EQ(0, futimens(fd, times));
        close(fd);
        const struct timespec now = StatusChangeTime(path);
        if (now.tv_sec != changedBefore.tv_sec || now.tv_nsec != changedBefore.tv_nsec) return;
        // One millisecond a turn, so the pauses of 1000 attempts add up to at least a second.
        const struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    ADD_FAILURE() << "the status change time of " << path << " never moved";
}
