/*
 * Searches PATH and then the system folders for an executable, returning the first match.
 */
#include "support/system_tool.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

std::string SystemTool(const std::string& name) {
    const char* path = getenv("PATH");
    std::stringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // Skips empty PATH entries, which would otherwise yield a candidate in the root folder.
        if (folder.empty()) continue;
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return name;
}
