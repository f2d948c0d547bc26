// The device map: drive letters to devices, disc image files and folders.
//
// Automatic letters: /dev/fd0 and /dev/fd1 are A: and B:, or USB floppy drives (removable SCSI
// disks driven as floppies or holding a floppy's medium) where they are absent, "/" is C:, optical drives (/dev/sr0, ...)
// take D:, E:, ... in order. The per-user folder $XDG_CONFIG_HOME/quarrend/dosdevices (default
// ~/.config/quarrend/dosdevices) holds symbolic links named "x:" that add or override letters.
#pragma once

#include <string>
#include <vector>

struct DriveMapping {
    char letter;         // 'A' to 'Z'
    std::string target;  // device path, image file or folder, as the map names it
};

// Every mapped letter in letter order, read afresh from the system and the map folder.
std::vector<DriveMapping> ReadDeviceMap();
// The target of one letter (either case); false when the letter is not mapped.
bool ResolveDriveLetter(char letter, std::string* target);
