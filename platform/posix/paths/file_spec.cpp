// Taking paths apart: the last component and the folder above it, narrow and wide.
#include <shlwapi.h>
#include <windows.h>

namespace {

template <typename Char>
size_t Length(const Char* text) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// Cuts the last component; "/a" becomes "/", "a" becomes "", a trailing separator is removed
// alone ("/a/b/" becomes "/a/b"). FALSE when nothing was removed.
template <typename Char>
BOOL RemoveFileSpec(Char* path) {
    if (path == nullptr || path[0] == 0) return FALSE;
    size_t length = Length(path);
    size_t slash = length;
    while (slash > 0 && path[slash - 1] != Char('/')) --slash;
    if (slash == 0) {  // no separator: a bare name
        path[0] = 0;
        return TRUE;
    }
    size_t cut = slash - 1;  // index of the last separator
    if (cut == 0) {          // the root keeps its separator
        if (length == 1) return FALSE;
        path[1] = 0;
        return TRUE;
    }
    path[cut] = 0;
    return TRUE;
}

// A trailing separator belongs to the last name ("/a/b/" gives "b/").
template <typename Char>
const Char* FindFileName(const Char* path) {
    if (path == nullptr) return nullptr;
    const Char* name = path;
    for (const Char* at = path; *at != 0; ++at) {
        if (*at == Char('/') && at[1] != 0 && at[1] != Char('/')) name = at + 1;
    }
    return name;
}

}  // namespace

BOOL PathRemoveFileSpecA(LPSTR path) { return RemoveFileSpec(path); }

BOOL PathRemoveFileSpecW(LPWSTR path) { return RemoveFileSpec(path); }

// One separator off the end, unless it is the root's. Answers where the separator stood (now the
// path's end), or the last character when none was removed.
LPSTR PathRemoveBackslashA(LPSTR path) {
    if (path == nullptr) return nullptr;
    size_t length = Length(path);
    if (length == 0) return path;
    if (length > 1 && path[length - 1] == '/') {
        path[length - 1] = 0;
        return path + length - 1;
    }
    return path + length - 1;
}

LPSTR PathFindFileNameA(LPCSTR path) { return const_cast<LPSTR>(FindFileName(path)); }

LPWSTR PathFindFileNameW(LPCWSTR path) { return const_cast<LPWSTR>(FindFileName(path)); }

LPWSTR StrCpyW(LPWSTR destination, LPCWSTR source) {
    if (destination == nullptr || source == nullptr) return destination;
    LPWSTR at = destination;
    while ((*at++ = *source++) != 0) {
    }
    return destination;
}
