// The entries listings have skipped, kept until someone stages them and reports them.
#pragma once

#include <string>

#include "platform/skipped_entries.h"

// The token for the entry at `path`: the same path gets the same token, so that however often its
// folder is listed, the entry is reported once.
DWORD RegisterSkippedEntry(const std::string& path, const std::string& reason);
