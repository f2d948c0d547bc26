/*
 * Paths are normalised as text: split at "/", resolved on a stack of components, then joined
 * again. PathCanonicalizeA wraps this for C callers and adds the MAX_PATH limit and error codes.
 */
#include "paths/canonical_path.h"

#include <cstring>
#include <vector>

#include <shlwapi.h>
#include <windows.h>

namespace {

std::vector<std::string> ResolveComponents(const std::string& path, bool absolute) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        // A kept ".." must not be cancelled by the next one: "../../x" stays as it is, while
        // "a/../../x" becomes "../x".
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part == ".." && absolute) {
            // "/.." is "/".
        } else {
            parts.push_back(part);
        }
    }
    return parts;
}

}  // namespace

std::string CanonicalPath(const std::string& path) {
    if (path.empty()) return path;
    bool absolute = path[0] == '/';
    std::vector<std::string> parts = ResolveComponents(path, absolute);
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += '/';
        result += parts[i];
    }
    // Everything cancelled out, as in "a/..". This returns before the separator step, so "a/../"
    // also gives ".".
    if (result.empty()) return ".";
    bool trailingSeparator = path.back() == '/';
    if (trailingSeparator && result.back() != '/') result += '/';
    return result;
}

bool FitsMaxPath(const std::string& path) { return path.size() < MAX_PATH; }

// Null and the empty string both count as relative.
BOOL PathIsRelativeA(LPCSTR path) { return path == nullptr || path[0] != '/'; }

BOOL PathCanonicalizeA(LPSTR destination, LPCSTR source) {
    if (destination == nullptr || source == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The result is complete before destination is written, so both arguments may be the same
    // buffer.
    std::string result = CanonicalPath(source);
    if (!FitsMaxPath(result)) {
        // Never a shortened path that would name something else: an empty one and a failure.
        destination[0] = '\0';
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    memcpy(destination, result.c_str(), result.size() + 1);
    return TRUE;
}
