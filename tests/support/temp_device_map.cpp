/*
 * Points the process's configuration folder and optical drive list at test values and puts them
 * back on destruction. Both are process-wide, so two of these objects must be destroyed in reverse
 * order of creation.
 */
#include "support/temp_device_map.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/device_map.h"
#include "support/test_environment.h"

TempDeviceMap::TempDeviceMap() {
    const char* current = getenv("XDG_CONFIG_HOME");
    hadConfigHome_ = current != nullptr;
    if (current) savedConfigHome_ = current;
    config_.MakeDir("quarrend/dosdevices");
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    // An empty list means no drives, while the null in the destructor brings back the real ones.
    std::vector<std::string> none;
    TestEnvironment().SetOpticalDrives(&none);
}

TempDeviceMap::~TempDeviceMap() {
    TestEnvironment().SetOpticalDrives(nullptr);
    // Unset and empty are different states, so a variable that was not there is removed again.
    if (hadConfigHome_)
        setenv("XDG_CONFIG_HOME", savedConfigHome_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

void TempDeviceMap::Map(char letter, const std::string& target) const {
    std::string link = config_.path() + "/quarrend/dosdevices/" + letter + ":";
    // symlink fails on an existing name, so mapping a letter again first drops the old link.
    unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("symlink failed: " + link);
}

std::string RunShell(const std::string& command, bool* ok) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (ok) *ok = false;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = pclose(pipe);
    if (ok) *ok = status == 0;
    // Output of a failed command is dropped, even if it printed something.
    return status == 0 ? output : std::string();
}
