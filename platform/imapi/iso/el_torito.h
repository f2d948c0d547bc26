// The El Torito boot record: the boot image from the disc's settings, hidden from both trees, and
// its catalog, added for one recording and taken away after it.
#pragma once

#include <imapi.h>

#include "platform/imapi/iso/disc_layout.h"
#include "platform/imapi/iso/libisofs_api.h"

// Adds the boot image of `layout` (which must be bootable) and its catalog to the image.
HRESULT AddBootImage(IsoImage* image, const DiscLayout& layout);
// Takes them away again; nothing happens when there are none.
void RemoveBootImage(IsoImage* image);
