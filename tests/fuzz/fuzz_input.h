// Helpers shared by the fuzz targets: splitting one input into parts, and a scratch file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input cut at each zero byte (the last part may be empty).
std::vector<std::string> SplitAtZeros(const uint8_t* data, size_t size);

// A file of the process's own in a fresh temporary folder, rewritten with each input.
class ScratchFile {
public:
    explicit ScratchFile(const char* name);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }
    void Write(const uint8_t* data, size_t size, size_t zerosBefore = 0);

private:
    std::string folder_;
    std::string path_;
};
