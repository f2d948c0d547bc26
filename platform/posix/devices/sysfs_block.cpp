/*
 * Gathers the facts that classify a block device. The device number leads to the disk's sysfs
 * folder, whose small number files give the removable flag and SCSI type.
 */
#include "devices/sysfs_block.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool ReadNumber(const std::string& path, long* value) {
    std::ifstream in(path);
    // False for a missing file or one that does not start with a number.
    return static_cast<bool>(in >> *value);
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The sysfs folder of the whole disk: a partition's folder lies inside its disk's.
std::string DiskFolder(dev_t device) {
    std::string link = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    char resolved[PATH_MAX];
    // The link must be resolved before its parent is taken. 8:1 may resolve to a path ending in
    // "sda/sda1", which is then cut to "sda".
    if (realpath(link.c_str(), resolved) == nullptr) return std::string();
    std::string folder = resolved;
    if (Exists(folder + "/partition")) folder = folder.substr(0, folder.rfind('/'));
    return folder;
}

}  // namespace

BlockDeviceFacts ReadBlockDeviceFacts(dev_t device) {
    BlockDeviceFacts facts;
    facts.major = major(device);
    std::string folder = DiskFolder(device);
    // The major number is already set, so floppy and CD drives are still recognised by it without
    // sysfs.
    if (folder.empty()) return facts;
    long value = 0;
    if (ReadNumber(folder + "/removable", &value)) facts.removable = value != 0;
    if (ReadNumber(folder + "/device/type", &value)) facts.scsiType = static_cast<int>(value);
    return facts;
}
