// One pass over a folder: the entries a folder storage shows, in NTFS order.
//
// Shown are files and folders, a symbolic link as what it leads to. Skipped, each with one line on
// the diagnostic channel, are: names that are not valid UTF-8 (a wide name could only mangle them),
// FIFOs, sockets and devices (reading them could block or never end), entries the process may not
// read, links that lead nowhere, and folders that are the listed folder or one above it in the walk
// (a link such as "up -> .." would otherwise make the walk endless). Each skipped entry is reported
// once per process, however often its folder is listed.
#pragma once

#include <string>
#include <vector>

#include "shell/entry_status.h"

struct FolderEntry {
    std::u16string name;
    EntryStatus status;  // kind is File or Folder
};

// `ancestors` holds the identities of the listed folder and of every folder above it in the walk.
HRESULT ListFolder(const std::string& path, const std::vector<FolderIdentity>& ancestors,
                   std::vector<FolderEntry>* entries);
