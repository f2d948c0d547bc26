#include "frontend/absolute_path.h"

#include <shlwapi.h>
#include <windows.h>

#include <cstring>
#include <vector>

namespace {

bool FitsPathBuffer(const std::string& path) { return path.size() < MAX_PATH; }

std::string JoinWhole(const std::string& folder, const char* name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The current folder; a longer one than MAX_PATH is read with a buffer of the size it needs.
std::string CurrentDirectory() {
    char path[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, path);
    if (length < MAX_PATH) return length == 0 ? std::string() : std::string(path, length);
    std::vector<char> longPath(length);
    DWORD written = GetCurrentDirectoryA(length, longPath.data());
    return written > 0 && written < length ? std::string(longPath.data(), written) : std::string();
}

// A folder typed with a separator after it ("sub/", as shell completion types it) names the
// folder itself: the separators are dropped so that its last component is the folder's name. The
// system's own separator goes through PathRemoveBackslashA, which leaves a root's; "/" separates
// folders on every system the program runs on, and is dropped too, unless it is the root's ("/",
// "C:/").
std::string WithoutTrailingSeparators(const std::string& path) {
    std::vector<char> buffer(path.c_str(), path.c_str() + path.size() + 1);
    for (size_t length = path.size();;) {
        PathRemoveBackslashA(buffer.data());
        size_t left = strlen(buffer.data());
        while (left > 1 && buffer[left - 1] == '/' && buffer[left - 2] != ':') buffer[--left] = '\0';
        if (left == length) return buffer.data();
        length = left;
    }
}

std::string ComposeAbsolutePath(const char* typed) {
    if (PathIsRelativeA(typed)) return AppendName(CurrentDirectory(), typed);
    char path[MAX_PATH];
    if (PathCanonicalizeA(path, typed)) return path;
    return typed;
}

}  // namespace

std::string AppendName(const std::string& folder, const char* name) {
    char path[MAX_PATH];
    if (FitsPathBuffer(folder)) {
        memcpy(path, folder.c_str(), folder.size() + 1);
        if (PathAppendA(path, name)) return path;
    }
    return JoinWhole(folder, name);
}

std::string RemoveLastComponent(const std::string& path) {
    if (FitsPathBuffer(path)) {
        char buffer[MAX_PATH];
        memcpy(buffer, path.c_str(), path.size() + 1);
        PathRemoveFileSpecA(buffer);
        return buffer;
    }
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string AbsolutePath(const char* typed) { return WithoutTrailingSeparators(ComposeAbsolutePath(typed)); }
