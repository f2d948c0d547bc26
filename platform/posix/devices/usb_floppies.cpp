#include "devices/usb_floppies.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

constexpr long kUfiSubclass = 0x04;  // USB mass storage, UFI command set: floppy drives
constexpr int kScsiTypeDisk = 0;

bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path);
    return static_cast<bool>(in >> *text);
}

bool ReadNumber(const std::string& path, long long* value, int base) {
    std::string text;
    if (!ReadText(path, &text)) return false;
    char* end = nullptr;
    *value = strtoll(text.c_str(), &end, base);
    return end != text.c_str() && *end == '\0';
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// "sd" and letters only: whole SCSI disks, not their partitions.
bool IsScsiDiskName(const char* name) {
    if (strncmp(name, "sd", 2) != 0 || name[2] == '\0') return false;
    for (const char* c = name + 2; *c; ++c)
        if (*c < 'a' || *c > 'z') return false;
    return true;
}

// The kernel names disks sda..sdz, then sdaa..: shorter names come first.
bool KernelOrder(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Walks up from the disk's device folder to the USB interface that drives it, if any, and reads
// its subclass. The walk stops at the root of sysfs.
bool DrivenByUfi(const std::string& sysRoot, const std::string& diskFolder) {
    char resolved[PATH_MAX];
    if (realpath(diskFolder.c_str(), resolved) == nullptr) return false;
    char root[PATH_MAX];
    if (realpath(sysRoot.c_str(), root) == nullptr) return false;
    std::string folder = resolved;
    while (folder.size() > strlen(root) && folder.compare(0, strlen(root), root) == 0) {
        long long subclass = 0;
        if (ReadNumber(folder + "/bInterfaceSubClass", &subclass, 16)) return subclass == kUfiSubclass;
        folder.erase(folder.rfind('/'));
    }
    return false;
}

bool IsUsbFloppy(const std::string& sysRoot, const std::string& disk) {
    std::string folder = sysRoot + "/block/" + disk;
    long long value = 0;
    if (!ReadNumber(folder + "/removable", &value, 10) || value != 1) return false;
    if (ReadNumber(folder + "/device/type", &value, 10) && value != kScsiTypeDisk) return false;
    if (DrivenByUfi(sysRoot, folder)) return true;
    long long sectors = 0;  // sysfs counts 512-byte sectors whatever the medium's own
    return ReadNumber(folder + "/size", &sectors, 10) && sectors > 0 &&
           IsFloppyMediumSize(static_cast<unsigned long long>(sectors) * 512);
}

}  // namespace

bool IsFloppyMediumSize(unsigned long long bytes) {
    return bytes == 737280 || bytes == 1228800 || bytes == 1474560 || bytes == 2949120;
}

std::vector<std::string> UsbFloppyDrives(const std::string& sysRoot, const std::string& devRoot) {
    std::vector<std::string> disks;
    DIR* block = opendir((sysRoot + "/block").c_str());
    if (block == nullptr) return {};
    while (dirent* entry = readdir(block))
        if (IsScsiDiskName(entry->d_name)) disks.push_back(entry->d_name);
    closedir(block);
    std::sort(disks.begin(), disks.end(), KernelOrder);
    std::vector<std::string> drives;
    for (const std::string& disk : disks)
        if (Exists(devRoot + "/" + disk) && IsUsbFloppy(sysRoot, disk)) drives.push_back(devRoot + "/" + disk);
    return drives;
}
