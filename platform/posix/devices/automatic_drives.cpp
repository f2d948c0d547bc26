#include "devices/automatic_drives.h"

#include "devices/usb_floppies.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

std::mutex overrideMutex;
std::unique_ptr<std::vector<std::string>> opticalOverride;
std::string sysRootOverride;
std::string devRootOverride;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The folders that stand for /sys and /dev: the system's, or a test's fake trees.
void SystemFolders(std::string* sysRoot, std::string* devRoot) {
    std::lock_guard<std::mutex> lock(overrideMutex);
    *sysRoot = sysRootOverride.empty() ? "/sys" : sysRootOverride;
    *devRoot = devRootOverride.empty() ? "/dev" : devRootOverride;
}

// "sr" followed by digits only.
bool IsOpticalName(const char* name, unsigned long* number) {
    if (strncmp(name, "sr", 2) != 0 || name[2] == '\0') return false;
    for (const char* c = name + 2; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    *number = strtoul(name + 2, nullptr, 10);
    return true;
}

// /dev/sr0, /dev/sr1, ... in numeric order, so that sr10 comes after sr9.
std::vector<std::string> SystemOpticalDrives(const std::string& devRoot) {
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

std::vector<std::string> OpticalDrives(const std::string& devRoot) {
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (opticalOverride) return *opticalOverride;
    }
    return SystemOpticalDrives(devRoot);
}

}  // namespace

void SetOpticalDriveOverride(const std::vector<std::string>* devices) {
    std::lock_guard<std::mutex> lock(overrideMutex);
    opticalOverride.reset(devices ? new std::vector<std::string>(*devices) : nullptr);
}

void SetSystemFoldersOverride(const std::string* sysRoot, const std::string* devRoot) {
    std::lock_guard<std::mutex> lock(overrideMutex);
    sysRootOverride = sysRoot ? *sysRoot : std::string();
    devRootOverride = devRoot ? *devRoot : std::string();
}

std::vector<DriveMapping> AutomaticDrives() {
    std::string sysRoot, devRoot;
    SystemFolders(&sysRoot, &devRoot);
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
    for (const std::string& drive : OpticalDrives(devRoot)) {
        if (letter > 'Z') break;
        drives.push_back({letter++, drive});
    }
    return drives;
}
