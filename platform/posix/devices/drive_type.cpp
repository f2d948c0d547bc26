// GetDriveTypeA over the device map: the kind of a letter's target decides its drive type.
#include <string>

#include <windows.h>

#include "devices/drive_paths.h"
#include "devices/drive_target.h"
#include "platform/device_map.h"

namespace {

UINT DriveTypeOf(DriveKind kind) {
    switch (kind) {
        case DriveKind::Absent:
            return DRIVE_NO_ROOT_DIR;
        case DriveKind::ImageFile:
        case DriveKind::Floppy:
        case DriveKind::RemovableDisk:
            return DRIVE_REMOVABLE;
        case DriveKind::Folder:
        case DriveKind::FixedDisk:
            return DRIVE_FIXED;
        case DriveKind::ImageRecorder:
        case DriveKind::Optical:
            return DRIVE_CDROM;
        case DriveKind::Other:
            break;
    }
    return DRIVE_UNKNOWN;
}

}  // namespace

UINT GetDriveTypeA(LPCSTR rootPath) {
    char letter = 0;
    std::string target;
    if (!ParseDriveRoot(rootPath, &letter) || !ResolveDriveLetter(letter, &target)) return DRIVE_NO_ROOT_DIR;
    return DriveTypeOf(ClassifyDriveTarget(target));
}
