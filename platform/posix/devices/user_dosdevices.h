// The per-user folder of drive letters: symbolic links named "x:" whose targets are devices, image
// files or folders.
#pragma once

#include <string>
#include <vector>

#include "platform/device_map.h"

// $XDG_CONFIG_HOME/quarrend/dosdevices, or ~/.config/quarrend/dosdevices.
std::string UserDosDevicesFolder();

// The folder's letters in name order ("E:" before "e:", so the lower-case link wins a tie when the
// caller lets later entries override earlier ones). A missing folder maps nothing.
std::vector<DriveMapping> UserDosDevices();
