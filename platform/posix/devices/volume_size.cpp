#include "devices/volume_size.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "devices/drive_target.h"
#include "devices/fat_boot_sector.h"
#include "devices/iso9660_volume.h"
#include "files/file_handle.h"

namespace {

// Reads up to size bytes at offset; answers the count (short only at the end) or -1 with errno set.
ssize_t ReadAt(int fd, unsigned char* buffer, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

DWORD ErrorOfLastCall() { return Win32ErrorFromErrno(errno); }

DWORD MeasureFat(int fd, const FatGeometry& geometry, bool wantFree, VolumeSize* size) {
    size->totalBytes = FatTotalBytes(geometry);
    if (!wantFree) return ERROR_SUCCESS;
    // A boot sector may claim a table far larger than the volume: only what the volume holds is read.
    uint64_t tableBytes = FatTableBytes(geometry);
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end >= 0) {
        const uint64_t offset = FatTableOffset(geometry);
        const uint64_t held = static_cast<uint64_t>(end) > offset ? static_cast<uint64_t>(end) - offset : 0;
        tableBytes = std::min(tableBytes, held);
    }
    std::vector<unsigned char> table(tableBytes);
    ssize_t got = ReadAt(fd, table.data(), table.size(), FatTableOffset(geometry));
    if (got < 0) return ErrorOfLastCall();
    uint32_t freeClusters = CountFreeFatClusters(geometry, table.data(), static_cast<size_t>(got));
    size->freeBytes = size->freeBytesToCaller = freeClusters * FatClusterBytes(geometry);
    return ERROR_SUCCESS;
}

// Answers ERROR_SUCCESS with the size, ERROR_UNRECOGNIZED_VOLUME, or a read error.
DWORD MeasureIso(int fd, VolumeSize* size) {
    unsigned char descriptor[kIsoDescriptorBytes];
    for (int i = 0; i < kIsoDescriptorsToScan; ++i) {
        ssize_t got = ReadAt(fd, descriptor, sizeof descriptor, kIsoDescriptorOffset + i * uint64_t{kIsoDescriptorBytes});
        if (got < 0) return ErrorOfLastCall();
        if (got < static_cast<ssize_t>(sizeof descriptor)) break;
        int found = ReadIsoDescriptor(descriptor, &size->totalBytes);
        if (found < 0) break;
        if (found > 0) return ERROR_SUCCESS;  // a data disc has no free space
    }
    return ERROR_UNRECOGNIZED_VOLUME;
}

DWORD MeasureOpenVolume(int fd, bool wantFree, VolumeSize* size) {
    unsigned char bootSector[512];
    ssize_t got = ReadAt(fd, bootSector, sizeof bootSector, 0);
    if (got < 0) return ErrorOfLastCall();
    FatGeometry geometry;
    if (ReadFatBootSector(bootSector, static_cast<size_t>(got), &geometry))
        return MeasureFat(fd, geometry, wantFree, size);
    return MeasureIso(fd, size);
}

bool IsEmptyOrMissingFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    unsigned char byte;
    bool empty = read(fd, &byte, 1) == 0;
    close(fd);
    return empty;
}

}  // namespace

DWORD MeasureFolderVolume(const std::string& folder, VolumeSize* size) {
    struct statvfs info;
    // The caller named a folder, so a missing one is a path not found.
    if (statvfs(folder.c_str(), &info) != 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOfLastCall();
    uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    size->totalBytes = info.f_blocks * unit;
    size->freeBytes = info.f_bfree * unit;
    size->freeBytesToCaller = info.f_bavail * unit;
    return ERROR_SUCCESS;
}

DWORD MeasureVolume(const std::string& target, bool wantFree, VolumeSize* size) {
    switch (ClassifyDriveTarget(target)) {
        case DriveKind::Absent:
            return ERROR_PATH_NOT_FOUND;
        case DriveKind::Folder:
            return MeasureFolderVolume(target, size);
        case DriveKind::Other:
            return ERROR_UNRECOGNIZED_VOLUME;
        case DriveKind::ImageRecorder:
            // No image, or an empty one, is a drive with a blank disc: no file system to measure.
            if (IsEmptyOrMissingFile(target)) return ERROR_NOT_READY;
            break;
        default:
            break;
    }
    int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ErrorOfLastCall();
    DWORD result = MeasureOpenVolume(fd, wantFree, size);
    close(fd);
    return result;
}
