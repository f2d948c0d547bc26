// Who a drive is, as the scan found it: its device path and the names and abilities it announced.
#pragma once

#include <string>
#include <vector>

struct DriveIdentity {
    std::string path;  // /dev/sr0: the device map's target for the drive's letter
    std::string vendor;
    std::string product;
    std::string revision;
    bool writesCdrw = false;
};

// Drives pad their inquiry fields with blanks and may stop short of the field's end.
std::string TrimInquiryField(const char* field, size_t size);
// Natural device order: /dev/sr2 before /dev/sr10.
bool DevicePathBefore(const std::string& a, const std::string& b);

struct WriteAbilities {
    bool cdr = false;
    bool cdrw = false;
    bool dvdr = false;
    bool dvdram = false;
    std::vector<int> profiles;  // every profile the drive knows, loaded or not
};

// A recorder writes some medium; a drive that only reads is no recorder.
bool IsRecorder(const WriteAbilities& abilities);
