// The shell's storage over a real folder: read-only, enumerated in NTFS order, children opened by
// name, and its path told through IFileSystemPath.
#pragma once

#include <string>
#include <vector>

#include "shell/entry_status.h"

// Opens the folder at `path` (UTF-8, absolute). `above` holds the identities of the folders above it
// in the current walk (empty for a folder bound from the desktop); the storage adds its own, so that
// its enumeration can leave out links that lead back up. Fails with an STG_E_* code when the path is
// not a folder that may be listed.
HRESULT OpenFolderStorage(const std::string& path, const std::vector<FolderIdentity>& above, DWORD mode,
                          IStorage** storage);
