#include "devices/automatic_drives.h"

#include "devices/usb_floppies.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/environment.h"

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// "sr" followed by digits only.
bool IsOpticalName(const char* name, unsigned long* number) {
    if (strncmp(name, "sr", 2) != 0 || name[2] == '\0') return false;
    for (const char* c = name + 2; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    *number = strtoul(name + 2, nullptr, 10);
    return true;
}

}  // namespace

std::string Environment::DeviceFolder() { return "/dev"; }

std::string Environment::KernelObjectFolder() { return "/sys"; }

// In numeric order, so that sr10 comes after sr9.
std::vector<std::string> Environment::OpticalDrives() {
    const std::string devRoot = DeviceFolder();
    std::vector<std::pair<unsigned long, std::string>> found;
    DIR* dev = opendir(devRoot.c_str());
    if (dev == nullptr) return {};
    while (dirent* entry = readdir(dev)) {
        unsigned long number = 0;
        if (IsOpticalName(entry->d_name, &number)) found.emplace_back(number, devRoot + "/" + entry->d_name);
    }
    closedir(dev);
    std::sort(found.begin(), found.end());
    std::vector<std::string> drives;
    for (auto& drive : found) drives.push_back(drive.second);
    return drives;
}

std::vector<DriveMapping> AutomaticDrives() {
    Environment& environment = CurrentEnvironment();
    const std::string sysRoot = environment.KernelObjectFolder();
    const std::string devRoot = environment.DeviceFolder();
    std::vector<DriveMapping> drives;
    // A: and B: belong to the floppy controller's drives /dev/fd0 and /dev/fd1; a letter neither
    // holds goes to a USB floppy drive, which the system shows only as a removable SCSI disk.
    std::string a = Exists(devRoot + "/fd0") ? devRoot + "/fd0" : std::string();
    std::string b = Exists(devRoot + "/fd1") ? devRoot + "/fd1" : std::string();
    if (a.empty() || b.empty()) {
        std::vector<std::string> usb = UsbFloppyDrives(sysRoot, devRoot);
        size_t next = 0;
        if (a.empty() && next < usb.size()) a = usb[next++];
        if (b.empty() && next < usb.size()) b = usb[next++];
    }
    if (!a.empty()) drives.push_back({'A', a});
    if (!b.empty()) drives.push_back({'B', b});
    drives.push_back({'C', "/"});
    char letter = 'D';
    for (const std::string& drive : environment.OpticalDrives()) {
        if (letter > 'Z') break;
        drives.push_back({letter++, drive});
    }
    return drives;
}
