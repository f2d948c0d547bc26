// Lexical path canonicalisation shared by the shell's path helpers.
#pragma once

#include <string>

// Resolves "." and ".." and merges repeated separators without touching the file system. An
// absolute path never climbs above "/"; a relative one keeps the ".." it cannot resolve. A
// trailing separator is kept ("/a/b/" stays a folder name).
std::string CanonicalPath(const std::string& path);

// Whether a path with its terminating zero fits a MAX_PATH buffer.
bool FitsMaxPath(const std::string& path);
