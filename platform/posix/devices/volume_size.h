// The size of the file system behind a drive letter, as Windows reports a volume's size.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

struct VolumeSize {
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    uint64_t freeBytesToCaller = 0;  // what an unprivileged user may still fill
};

// Measures the file system of a mapped target: a folder through statvfs; a device or image file
// from its FAT boot sector or ISO 9660 descriptor (free space only when wantFree: it scans the FAT).
// Answers ERROR_SUCCESS, ERROR_UNRECOGNIZED_VOLUME when no known file system is there, or the
// system's error for the target.
DWORD MeasureVolume(const std::string& target, bool wantFree, VolumeSize* size);
// Measures the file system holding a folder.
DWORD MeasureFolderVolume(const std::string& folder, VolumeSize* size);
