/*
 * Cuts raw fuzzer bytes into strings, or puts them into a file that the code under test opens by
 * path. A ScratchFile makes its folder when constructed, replaces the file's content on each Write
 * and removes the folder when destroyed.
 */
#include "fuzz/fuzz_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

std::vector<std::string> SplitAtZeros(const uint8_t* data, size_t size) {
    // Starting with one part keeps the result from ever being empty: callers may read parts[0]
    // even for an input of no bytes.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    return parts;
}

ScratchFile::ScratchFile(const char* name) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quarrend-fuzz.XXXXXX";
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    path_ = folder_ + "/" + name;
}

ScratchFile::~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void ScratchFile::Write(const uint8_t* data, size_t size, size_t zerosBefore) {
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path_);
    // Extending the emptied file makes the leading bytes read as zeros without writing them.
    if (zerosBefore && ftruncate(fd, static_cast<off_t>(zerosBefore)) != 0) {
        close(fd);
        throw std::runtime_error("cannot extend " + path_);
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(zerosBefore + done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
}
