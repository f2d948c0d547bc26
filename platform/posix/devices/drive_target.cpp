/*
 * Decides what kind of drive a target path stands for. The name is tested first, for an image
 * recorder, then the file's type; block devices go on to ReadBlockDeviceFacts and are judged by
 * the facts it returns.
 */
#include "devices/drive_target.h"

#include <sys/stat.h>

#include "devices/sysfs_block.h"

namespace {

constexpr unsigned kFloppyMajor = 2;
constexpr unsigned kScsiCdromMajor = 11;
constexpr int kScsiTypeCdrom = 5;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsImageRecorderTarget(const std::string& target) {
    static const std::string suffix = ".iso";
    // A bare ".iso" has no name before the suffix and does not count.
    if (target.size() <= suffix.size()) return false;
    size_t start = target.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i)
        if (LowerAscii(target[start + i]) != suffix[i]) return false;
    return true;
}

DriveKind ClassifyBlockDevice(const BlockDeviceFacts& facts) {
    // Floppy and optical drives are picked out before the removable flag is looked at, otherwise
    // one with that flag set would be a RemovableDisk.
    if (facts.major == kFloppyMajor) return DriveKind::Floppy;
    if (facts.major == kScsiCdromMajor || facts.scsiType == kScsiTypeCdrom) return DriveKind::Optical;
    return facts.removable ? DriveKind::RemovableDisk : DriveKind::FixedDisk;
}

DriveKind ClassifyDriveTarget(const std::string& target) {
    // An image recorder is a CD drive whether or not its image exists yet: no file is a blank disc.
    if (IsImageRecorderTarget(target)) return DriveKind::ImageRecorder;
    struct stat info;
    // stat follows links, so a link to /dev/sr0 is judged as the drive itself. Any stat failure
    // counts as Absent.
    if (stat(target.c_str(), &info) != 0) return DriveKind::Absent;
    if (S_ISDIR(info.st_mode)) return DriveKind::Folder;
    if (S_ISREG(info.st_mode)) return DriveKind::ImageFile;
    if (S_ISBLK(info.st_mode)) return ClassifyBlockDevice(ReadBlockDeviceFacts(info.st_rdev));
    return DriveKind::Other;
}
