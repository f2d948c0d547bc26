// GetDiskFreeSpaceExA: a drive letter's volume through the device map, any other folder through the
// file system that holds it.
#include <string>

#include <windows.h>

#include "devices/drive_paths.h"
#include "devices/volume_size.h"
#include "platform/device_map.h"

namespace {

// A null or empty directory means the current folder. With a drive prefix only the letter counts,
// so "d:\music" measures the whole target of D:. wantFree matters only on that path.
DWORD MeasurePath(LPCSTR directory, bool wantFree, VolumeSize* size) {
    if (directory == nullptr || directory[0] == '\0') return MeasureFolderVolume(".", size);
    char letter = 0;
    if (!ParseDriveLetterPrefix(directory, &letter)) return MeasureFolderVolume(directory, size);
    std::string target;
    if (!ResolveDriveLetter(letter, &target)) return ERROR_PATH_NOT_FOUND;
    return MeasureVolume(target, wantFree, size);
}

// A caller may pass null for a figure it does not want.
void Store(ULARGE_INTEGER* out, uint64_t value) {
    if (out != nullptr) out->QuadPart = value;
}

}  // namespace

BOOL GetDiskFreeSpaceExA(LPCSTR directory, ULARGE_INTEGER* freeBytesToCaller, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes) {
    VolumeSize size;
    // False when only the total is asked for, so MeasureVolume knows that no free figure will be
    // used.
    bool wantFree = freeBytesToCaller != nullptr || totalFreeBytes != nullptr;
    DWORD error = MeasurePath(directory, wantFree, &size);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    // The outputs are written only after success; a failure leaves them untouched.
    Store(freeBytesToCaller, size.freeBytesToCaller);
    Store(totalBytes, size.totalBytes);
    Store(totalFreeBytes, size.freeBytes);
    return TRUE;
}
