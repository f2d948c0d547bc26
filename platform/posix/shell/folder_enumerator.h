// The enumeration a folder storage hands out: a snapshot of the folder taken in one pass.
#pragma once

#include <memory>
#include <vector>

#include "shell/folder_listing.h"

// A new enumerator over `listing` (shared with its clones), standing at `position`, with one reference.
IEnumSTATSTG* NewFolderEnumerator(std::shared_ptr<const FolderListing> listing, size_t position);
