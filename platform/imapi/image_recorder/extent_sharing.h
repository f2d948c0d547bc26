// Whether the file system of an image's folder can make a kernel copy of a file into the image a
// shared extent of the file (XFS and Btrfs clone whole 4 KiB blocks instead of copying them). Only
// there is laying large files out on such blocks worth a second, dry layout of the image.
#pragma once

#include <string>

bool FolderSharesExtents(const std::string& folder);
