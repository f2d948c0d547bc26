// The owner and permissions that Rock Ridge shows POSIX readers of a disc. The disc is meant for
// everyone who reads it, so the attributes are the usual sanitised ones rather than the staging
// user's: owner and group 0, everything readable by all, folders searchable by all, and files
// executable by all where their source was executable.
#pragma once

#include "platform/imapi/iso/libisofs_api.h"

// Sets the attributes on every node beneath `root` and on `root` itself. Files' execute bits come
// from what the last size refresh saw of their sources (iso_image_update_sizes).
void SetReaderAttributes(IsoDir* root);
