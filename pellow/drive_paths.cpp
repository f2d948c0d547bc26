/*
 * Builds each path with bounded copies, relying on lstrcpynA to count the terminator within its
 * limit.
 */
#include "pellow/drive_paths.h"

namespace {

const CHAR kDevicePrefix[] = "\\\\.\\";
// The prefix has 4 characters and sizeof counts 5 with the terminator, so the drive text
// overwrites that terminator.
constexpr int kDevicePrefixLength = sizeof kDevicePrefix - 1;

}  // namespace

void BuildRootPath(LPCSTR drive, CHAR (&path)[MAX_PATH]) {
    lstrcpynA(path, drive, MAX_PATH - 1);
    int length = lstrlenA(path);
    path[length] = '\\';
    path[length + 1] = '\0';
}

void BuildDevicePath(LPCSTR drive, CHAR (&path)[MAX_PATH]) {
    lstrcpynA(path, kDevicePrefix, MAX_PATH);
    lstrcpynA(path + kDevicePrefixLength, drive, MAX_PATH - kDevicePrefixLength);
}
