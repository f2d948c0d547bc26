// USB floppy drives: Linux drives them as SCSI disks (/dev/sdX), never as /dev/fdN, so they are
// found in sysfs: a removable disk that the USB floppy interface class drives (UFI, interface
// subclass 04), or whose medium has a floppy's size. A fixed disk never counts, whatever its size.
#pragma once

#include <string>
#include <vector>

// The device nodes (under devRoot, as "<devRoot>/sda") of the USB floppy drives that sysfs (under
// sysRoot, normally "/sys") shows, in the kernel's naming order (sda, sdb, ..., sdz, sdaa).
std::vector<std::string> UsbFloppyDrives(const std::string& sysRoot, const std::string& devRoot);

// True for the sizes of 720 KB, 1.2 MB, 1.44 MB and 2.88 MB floppies.
bool IsFloppyMediumSize(unsigned long long bytes);
