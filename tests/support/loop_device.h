// A read-only loop device over an image file, for tests that need a real block device. Attaching
// needs root and a free loop device; attached() tells whether it worked.
#pragma once

#include <string>

class LoopDevice {
public:
    explicit LoopDevice(const std::string& image);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    bool attached() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
