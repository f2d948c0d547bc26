#include "devices/user_dosdevices.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/diagnostics.h"

namespace {

std::string HomeFolder() {
    const char* home = getenv("HOME");
    if (home && *home) return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_dir;
    return "";
}

// The map is read again on every query, so a problem with it is told once per process, not per query.
void ReportOnce(const std::string& what, const std::string& reason) {
    static std::mutex mutex;
    static std::set<std::string> told;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!told.insert(what + '\n' + reason).second) return;
    }
    ReportDiagnostic(what, reason);
}

bool IsDriveName(const std::string& name) {
    if (name.size() != 2 || name[1] != ':') return false;
    char c = name[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::vector<std::string> DriveNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        if (errno != ENOENT && errno != ENOTDIR) ReportOnce(folder, ErrnoText(errno));
        return names;
    }
    while (dirent* entry = readdir(directory))
        if (IsDriveName(entry->d_name)) names.push_back(entry->d_name);
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

// The link's target as written; a relative one is taken from the folder, as the link itself would be.
bool ReadLinkTarget(const std::string& folder, const std::string& path, std::string* target) {
    std::string buffer(4096, '\0');
    ssize_t length = readlink(path.c_str(), &buffer[0], buffer.size());
    if (length < 0) {
        int error = errno;
        struct stat status;
        bool isLink = lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode);
        ReportOnce(path, isLink ? ErrnoText(error) : "not a symbolic link; ignored");
        return false;
    }
    if (static_cast<size_t>(length) >= buffer.size()) {
        ReportOnce(path, "link target too long; ignored");
        return false;
    }
    buffer.resize(static_cast<size_t>(length));
    *target = buffer[0] == '/' ? buffer : folder + "/" + buffer;
    return true;
}

// A device reached through further links (/dev/cdrom -> sr0) is named by its own node, the path
// that the recorder itself reports, so that a letter given for it finds it.
std::string DeviceNodePath(const std::string& target) {
    struct stat status;
    if (stat(target.c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) return target;
    char* resolved = realpath(target.c_str(), nullptr);
    if (resolved == nullptr) return target;
    std::string node = resolved;
    free(resolved);
    return node;
}

}  // namespace

std::string UserDosDevicesFolder() {
    const char* config = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory convention says.
    std::string base = config && config[0] == '/' ? std::string(config) : HomeFolder() + "/.config";
    return base + "/quarrend/dosdevices";
}

std::vector<DriveMapping> UserDosDevices() {
    std::string folder = UserDosDevicesFolder();
    std::vector<DriveMapping> drives;
    for (const std::string& name : DriveNamesIn(folder)) {
        std::string target;
        if (ReadLinkTarget(folder, folder + "/" + name, &target))
            drives.push_back({UpperLetter(name[0]), DeviceNodePath(target)});
    }
    return drives;
}
