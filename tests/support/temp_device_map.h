// A device map for one test: XDG_CONFIG_HOME points at a temporary folder whose dosdevices links
// map letters, and no optical drive takes an automatic letter. Everything is restored at the end.
#pragma once

#include <string>

#include "support/temp_dir.h"

class TempDeviceMap {
public:
    TempDeviceMap();
    ~TempDeviceMap();
    TempDeviceMap(const TempDeviceMap&) = delete;
    TempDeviceMap& operator=(const TempDeviceMap&) = delete;

    // Maps the letter ('a' to 'z') to the target with a link.
    void Map(char letter, const std::string& target) const;
    // A folder for the test's own files (images, devices' stand-ins).
    const TempDir& files() const { return files_; }

private:
    TempDir config_;
    TempDir files_;
    std::string savedConfigHome_;
    bool hadConfigHome_ = false;
};

// Runs a shell command and answers its standard output ("" and *ok false when it failed).
std::string RunShell(const std::string& command, bool* ok = nullptr);
