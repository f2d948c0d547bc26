// GetDriveTypeA over the device map: the kind of a letter's target decides its drive type. A letter
// that leads to no drive is told on the diagnostic channel with the map's folder, since the drive
// type alone (DRIVE_NO_ROOT_DIR) cannot tell the user where letters come from.
#include <string>

#include <windows.h>

#include "devices/drive_paths.h"
#include "devices/drive_target.h"
#include "devices/user_dosdevices.h"
#include "platform/device_map.h"
#include "platform/diagnostics.h"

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

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void ReportUnmappedLetter(char letter) {
    std::string reason = "no drive has this letter";
    if (UpperLetter(letter) == 'A' || UpperLetter(letter) == 'B')
        reason += " (a floppy drive takes A: or B: by itself: /dev/fd0, /dev/fd1 or a USB floppy drive)";
    reason += "; link a drive or an image file as " + std::string(1, LowerLetter(letter)) +
              ": in the device map folder " + UserDosDevicesFolder();
    ReportDiagnostic("drive letter " + std::string(1, UpperLetter(letter)), reason);
}

void ReportMissingTarget(char letter, const std::string& target) {
    ReportDiagnostic("drive letter " + std::string(1, UpperLetter(letter)),
                     "it leads to " + PrintableName(target) + ", which does not exist (device map folder: " +
                         UserDosDevicesFolder() + ")");
}

}  // namespace

UINT GetDriveTypeA(LPCSTR rootPath) {
    char letter = 0;
    std::string target;
    if (!ParseDriveRoot(rootPath, &letter)) return DRIVE_NO_ROOT_DIR;
    if (!ResolveDriveLetter(letter, &target)) {
        ReportUnmappedLetter(letter);
        return DRIVE_NO_ROOT_DIR;
    }
    DriveKind kind = ClassifyDriveTarget(target);
    if (kind == DriveKind::Absent) ReportMissingTarget(letter, target);
    return DriveTypeOf(kind);
}
