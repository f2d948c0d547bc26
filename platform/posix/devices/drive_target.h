// What a drive letter's target in the device map is: the fact behind the drive type, the raw open
// and the volume size.
#pragma once

#include <string>

enum class DriveKind {
    Absent,         // the target does not exist (no drive, no medium file)
    Folder,         // a directory: "/" or any folder mapped as a letter
    ImageFile,      // a regular file: a virtual floppy
    ImageRecorder,  // a path ending in ".iso": a virtual CD recorder, present or not
    Floppy,         // a floppy drive
    RemovableDisk,  // a block device whose medium is removable
    FixedDisk,      // any other block device
    Optical,        // a CD/DVD drive
    Other,          // a character device, socket or pipe
};

// The facts about a block device that decide its kind.
struct BlockDeviceFacts {
    unsigned major = 0;
    bool removable = false;  // the disk's sysfs "removable" flag
    int scsiType = -1;       // the SCSI peripheral type of its device, -1 when it has none
};

// True when the target names an image recorder (ends in ".iso", in either case).
bool IsImageRecorderTarget(const std::string& target);
DriveKind ClassifyBlockDevice(const BlockDeviceFacts& facts);
// Looks at the target itself (following links) and at sysfs for block devices.
DriveKind ClassifyDriveTarget(const std::string& target);
