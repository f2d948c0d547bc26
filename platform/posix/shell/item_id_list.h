// The desktop folder's item identifier lists: one item that carries an absolute path.
//
// Layout: a SHITEMID whose cb counts itself, a fixed tag and the UTF-8 path with its terminating
// zero, then the terminating SHITEMID of cb 0. The list lives in task memory (the shell allocator's).
#pragma once

#include <string>

#include <shlobj.h>

// A new list for `path`, or nullptr when memory runs out or the path is too long for one item.
LPITEMIDLIST MakePathIdList(const std::string& path);

// The path a list carries; false when the list is not one of ours.
bool ReadPathIdList(LPCITEMIDLIST list, std::string* path);
