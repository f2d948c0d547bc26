// The engine's few system-call helpers: positioned reads and writes that carry on after a signal,
// and random bytes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// pread and pwrite, asked again for as long as a signal interrupts them.
ssize_t PreadRetrying(int fd, void* buffer, size_t size, uint64_t offset);
ssize_t PwriteRetrying(int fd, const void* buffer, size_t size, uint64_t offset);

// Writes all `size` bytes at `offset`; false with errno set (EIO when the system wrote nothing).
bool PwriteAll(int fd, const void* bytes, size_t size, uint64_t offset);

// Fills `bytes` from the kernel's random source, waiting for it only while it is not yet seeded
// (early in boot). Where there is none, the bytes come from the clock and the process: no file or
// user chooses them, but they are not secret.
void DrawRandomBytes(void* bytes, size_t size);
