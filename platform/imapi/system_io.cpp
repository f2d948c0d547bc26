/*
 * Wraps positioned file access and getrandom in loops that cope with interrupted and partial
 * calls. The Retrying functions repeat only an interrupted call and may still return a short
 * count, which PwriteAll builds on to write everything.
 */
#include "platform/imapi/system_io.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

ssize_t PreadRetrying(int fd, void* buffer, size_t size, uint64_t offset) {
    ssize_t count;
    do {
        count = pread(fd, buffer, size, static_cast<off_t>(offset));
    } while (count < 0 && errno == EINTR);
    return count;
}

ssize_t PwriteRetrying(int fd, const void* buffer, size_t size, uint64_t offset) {
    ssize_t count;
    do {
        count = pwrite(fd, buffer, size, static_cast<off_t>(offset));
    } while (count < 0 && errno == EINTR);
    return count;
}

bool PwriteAll(int fd, const void* bytes, size_t size, uint64_t offset) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        ssize_t written = PwriteRetrying(fd, at, size, offset);
        if (written <= 0) {
            // pwrite sets no errno when it returns 0, and looping on would never end if it kept
            // doing so.
            if (written == 0) errno = EIO;
            return false;
        }
        at += written;
        size -= static_cast<size_t>(written);
        offset += static_cast<uint64_t>(written);
    }
    return true;
}

void DrawRandomBytes(void* bytes, size_t size) {
    auto* out = static_cast<uint8_t*>(bytes);
    size_t got = 0;
    while (got < size) {
        // getrandom may return fewer bytes than asked, so each round goes on behind those already
        // drawn.
        ssize_t count = getrandom(out + got, size - got, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        got += static_cast<size_t>(count);
    }
    if (got == size) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 32) ^
                   (static_cast<uint64_t>(getpid()) << 16);
    // Only the part the kernel did not fill is made up here.
    for (size_t i = got; i < size; ++i) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        // The top byte is taken because the low bits of such a multiply-and-add sequence repeat
        // after short periods.
        out[i] = static_cast<uint8_t>(mix >> 56);
    }
}
