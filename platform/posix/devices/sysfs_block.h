// Reads what sysfs says about a block device.
#pragma once

#include <sys/types.h>

#include "devices/drive_target.h"

// The facts of the block device with this device number. A partition takes the removable flag of
// its disk. Facts sysfs does not have keep their defaults.
BlockDeviceFacts ReadBlockDeviceFacts(dev_t device);
