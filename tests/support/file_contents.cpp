/*
 * Looks at the file system from outside the code under test, and makes repeatable data to put
 * there. OpenFilesUnder builds on FolderEntries by listing the process's own descriptors in /proc.
 */
#include "support/file_contents.h"

#include <cstdint>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool PathExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list.
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (dir) closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // The multiplier is odd, so different seeds start from different states.
    uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Keeps bits 23 to 30, as the low bits of such a generator repeat quickly; seed 0 steps
        // from 1 to 1103527590, whose first byte is 131.
        byte = static_cast<char>(state >> 23);
    }
    return bytes;
}

std::vector<std::string> OpenFilesUnder(const std::string& folder) {
    std::vector<std::string> open;
    for (const std::string& entry : FolderEntries("/proc/self/fd")) {
        char target[4096];
        ssize_t length = readlink(("/proc/self/fd/" + entry).c_str(), target, sizeof target - 1);
        // The descriptor that listed the folder is closed by now, so its link may be gone.
        if (length <= 0) continue;
        std::string path(target, static_cast<size_t>(length));
        // The added slash keeps /tmp/ab from matching the folder /tmp/a.
        if (path.compare(0, folder.size() + 1, folder + "/") == 0) open.push_back(path);
    }
    return open;
}
