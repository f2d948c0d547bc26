// The recorders the engine offers, in enumeration order: libburn's optical drives, then the image
// recorders that the device map names (targets ending in ".iso") in letter order, and when the map
// names none, one default image recorder writing "quarrend.iso" in the current directory.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/imapi/recorder_device.h"

using RecorderDevices = std::vector<std::shared_ptr<RecorderDevice>>;

// The system's recorders, asked afresh; what the engine registered for the program lists with.
RecorderDevices ListRecorderDevices();

// Where a disc master finds its recorders: the system's in the program, a chosen list in tests.
using RecorderLister = std::function<RecorderDevices()>;

// The path of the default image recorder (absolute).
std::string DefaultImageRecorderPath();
