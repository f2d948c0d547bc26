/*
 * Builds the list of recorders from the optical drives found and the image files named in the
 * device map, so that there is at least one to offer.
 */
#include "platform/imapi/com/recorder_list.h"

#include <unistd.h>

#include <cctype>

#include "platform/device_map.h"

namespace {

bool EndsWithIso(const std::string& target) {
    // Without this check the subtraction below would wrap for short targets.
    if (target.size() < 4) return false;
    std::string tail = target.substr(target.size() - 4);
    // Passing a negative char to tolower is undefined, hence the unsigned cast.
    for (char& c : tail) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return tail == ".iso";
}

}  // namespace

std::string DefaultImageRecorderPath() {
    std::string folder;
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) folder = buffer;
    // If the directory is unknown, the path falls back to the root.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "quarrend.iso";
}

RecorderDevices ListRecorderDevices() {
    RecorderDevices devices;
    for (auto& drive : ScanOpticalDrives()) devices.push_back(std::move(drive));
    bool anyImage = false;
    for (const DriveMapping& mapping : ReadDeviceMap()) {
        if (!EndsWithIso(mapping.target)) continue;
        devices.push_back(MakeImageRecorder(mapping.target));
        anyImage = true;
    }
    if (!anyImage) devices.push_back(MakeImageRecorder(DefaultImageRecorderPath()));
    return devices;
}
