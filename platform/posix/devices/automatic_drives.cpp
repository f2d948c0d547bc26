#include "devices/automatic_drives.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/environment.h"

namespace {

bool Exists(const char* path) { return access(path, F_OK) == 0; }

// "sr" followed by digits only.
bool IsOpticalName(const char* name, unsigned long* number) {
    if (strncmp(name, "sr", 2) != 0 || name[2] == '\0') return false;
    for (const char* c = name + 2; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    *number = strtoul(name + 2, nullptr, 10);
    return true;
}

}  // namespace

// In numeric order, so that sr10 comes after sr9.
std::vector<std::string> Environment::OpticalDrives() {
    std::vector<std::pair<unsigned long, std::string>> found;
    DIR* dev = opendir("/dev");
    if (dev == nullptr) return {};
    while (dirent* entry = readdir(dev)) {
        unsigned long number = 0;
        if (IsOpticalName(entry->d_name, &number)) found.emplace_back(number, std::string("/dev/") + entry->d_name);
    }
    closedir(dev);
    std::sort(found.begin(), found.end());
    std::vector<std::string> drives;
    for (auto& drive : found) drives.push_back(drive.second);
    return drives;
}

std::vector<DriveMapping> AutomaticDrives() {
    std::vector<DriveMapping> drives;
    if (Exists("/dev/fd0")) drives.push_back({'A', "/dev/fd0"});
    if (Exists("/dev/fd1")) drives.push_back({'B', "/dev/fd1"});
    drives.push_back({'C', "/"});
    char letter = 'D';
    for (const std::string& drive : CurrentEnvironment().OpticalDrives()) {
        if (letter > 'Z') break;
        drives.push_back({letter++, drive});
    }
    return drives;
}
