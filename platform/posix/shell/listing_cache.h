// The most recent folder listing, kept for the next storage over the same folder.
//
// Staging a wildcard such as /data/*.* binds one storage per matching entry over the same parent
// folder, and each lists that whole folder: without reuse, N entries cost N listings of N entries.
// A listing is reused while the folder is unchanged: same identity, same modification and change
// times, and those times at least a second older than the listing, since a change made within the
// file system's timestamp granularity of the listing might leave the times as they were.
// Only folders bound from the desktop (no folder above them in the walk) are kept: those are the
// parents listed again for every chosen entry, while a walk lists each folder beneath them once,
// and keeping those would push the parent out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/folder_listing.h"

using SharedListing = std::shared_ptr<const FolderListing>;

// The listing of `path` as ListFolder gives it, read afresh or reused.
HRESULT ListFolderOrReuse(const std::string& path, const std::vector<FolderIdentity>& ancestors,
                          SharedListing* listing);
