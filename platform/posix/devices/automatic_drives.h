// The letters the system gives by itself: floppies A: and B:, the root file system C:, optical
// drives from D: on.
#pragma once

#include <vector>

#include "platform/device_map.h"

std::vector<DriveMapping> AutomaticDrives();
