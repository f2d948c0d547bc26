// Describing one directory entry as the platform's search reports it.
#pragma once

#include <string>

#include <windows.h>

// Fills `data` for the entry `name` at `path` (the folder's path joined with the name, or only the
// name when `folderFd` is the folder open), as the *at calls take them. Links are followed; a link
// that leads nowhere is described as itself. Answers 0, or the errno value that kept the entry from
// being examined.
int DescribeEntry(int folderFd, const std::string& path, const std::string& name, WIN32_FIND_DATAA* data);

// Whether a name fits the cFileName field whole, with its terminating zero.
bool NameFitsFindData(const std::string& name);
