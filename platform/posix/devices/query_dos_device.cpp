// QueryDosDeviceA over the device map: "x:" answers the letter's target followed by the two
// terminators of a target list; no name lists every mapped "x:".
#include <cstring>
#include <string>

#include <windows.h>

#include "platform/device_map.h"

namespace {

bool IsDriveName(LPCSTR name) {
    char c = name[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && name[1] == ':' && name[2] == '\0';
}

// Copies the entries, each with its terminator, and the list's closing terminator.
DWORD WriteList(const std::string& entries, LPSTR buffer, DWORD max) {
    DWORD count = static_cast<DWORD>(entries.size()) + 1;
    if (buffer == nullptr || count > max) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(buffer, entries.data(), entries.size());
    buffer[entries.size()] = '\0';
    return count;
}

std::string AllDriveNames() {
    std::string names;
    for (const DriveMapping& drive : ReadDeviceMap()) {
        names += drive.letter;
        names += ':';
        names += '\0';
    }
    return names;
}

}  // namespace

DWORD QueryDosDeviceA(LPCSTR deviceName, LPSTR targetPath, DWORD max) {
    if (deviceName == nullptr) return WriteList(AllDriveNames(), targetPath, max);
    std::string target;
    if (!IsDriveName(deviceName) || !ResolveDriveLetter(deviceName[0], &target)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    target += '\0';
    return WriteList(target, targetPath, max);
}
