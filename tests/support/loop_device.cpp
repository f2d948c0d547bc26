/*
 * Attaches an image with losetup through the shell and detaches it on destruction.
 */
#include "support/loop_device.h"

#include "support/system_tool.h"
#include "support/temp_device_map.h"

LoopDevice::LoopDevice(const std::string& image) {
    bool ok = false;
    std::string output = RunShell(SystemTool("losetup") + " -f --show -r '" + image + "' 2>/dev/null", &ok);
    // The device path is the first line printed; on failure path_ stays empty.
    if (ok && !output.empty()) path_ = output.substr(0, output.find('\n'));
}

LoopDevice::~LoopDevice() {
    if (attached()) RunShell(SystemTool("losetup") + " -d '" + path_ + "' 2>/dev/null");
}
