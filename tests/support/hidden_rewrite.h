// A rewrite meant to go unseen: other bytes written over part of a file of the same size, then its
// modification time put back as it was (as `touch -r` does). Only the status change time, which no
// user can set back, still tells.
#pragma once

#include <string>

// Writes `bytes` at `offset` of the file at `path` and restores its modification time. The file
// system's clock has a coarse grain: the rewrite is repeated until the status change time has moved
// past `changedBefore` (seconds and nanoseconds of the time the caller saw), so that it shows.
void RewriteHidingTheModificationTime(const std::string& path, uint64_t offset, const std::string& bytes,
                                      const struct timespec& changedBefore);

// The file's status change time now.
struct timespec StatusChangeTime(const std::string& path);
