// The folders that contain a folder on the file system, whatever path led to it.
#pragma once

#include <vector>

#include "shell/entry_status.h"

// The identities of the open folder `folderFd` and of every folder above it up to the root, found
// by going up through "..". Stops early, with what it found, at a folder it may not go up from.
std::vector<FolderIdentity> ContainingFolders(int folderFd);
