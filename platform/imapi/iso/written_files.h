// Walking the files of a staged tree as libisofs will write them.
#pragma once

#include <functional>

#include "platform/imapi/iso/libisofs_api.h"

// Calls `visit` for every file under `folder`, with whether libisofs writes its bytes: a node hidden
// from both trees (itself or by a folder) is written only when marked so.
void VisitFiles(IsoDir* folder, const std::function<void(IsoFile* file, bool written)>& visit);
