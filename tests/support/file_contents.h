// Reads a file back whole, to compare what a program wrote with what was expected, and lists what
// a folder holds, to see what a program left behind.
#pragma once

#include <string>
#include <vector>

// The file's bytes; empty when it cannot be opened.
std::string ReadWholeFile(const std::string& path);

// Whether anything (a link included, even a dangling one) is at the path.
bool PathExists(const std::string& path);

// `size` bytes that look random, the same for the same seed and different for another.
std::string Pattern(size_t size, unsigned seed);

// Every name in the folder, hidden ones included ("." and ".." not), sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// Descriptors of this process open on files under `folder`, by their paths.
std::vector<std::string> OpenFilesUnder(const std::string& folder);
