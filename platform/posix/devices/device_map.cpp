// The device map: the automatic letters, overridden and extended by the per-user links. A device
// has one letter, as on Windows: a link that names a device with an automatic letter moves it to
// the link's letter, so "e:" -> /dev/sr0 makes the drive E: instead of adding a second name for it.
#include <algorithm>
#include <map>

#include "devices/automatic_drives.h"
#include "devices/user_dosdevices.h"

namespace {

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void DropAutomaticLettersOf(const std::string& target, std::map<char, std::string>* letters) {
    for (auto it = letters->begin(); it != letters->end();)
        it = it->second == target ? letters->erase(it) : std::next(it);
}

}  // namespace

std::vector<DriveMapping> ReadDeviceMap() {
    std::map<char, std::string> letters;
    for (DriveMapping& drive : AutomaticDrives()) letters[drive.letter] = drive.target;
    std::vector<DriveMapping> links = UserDosDevices();
    for (const DriveMapping& link : links) DropAutomaticLettersOf(link.target, &letters);
    for (const DriveMapping& link : links) letters[link.letter] = link.target;
    std::vector<DriveMapping> map;
    for (auto& entry : letters) map.push_back({entry.first, entry.second});
    return map;
}

bool ResolveDriveLetter(char letter, std::string* target) {
    char wanted = UpperLetter(letter);
    for (DriveMapping& drive : ReadDeviceMap()) {
        if (drive.letter != wanted) continue;
        if (target) *target = drive.target;
        return true;
    }
    return false;
}
