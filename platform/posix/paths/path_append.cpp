// PathAppendA: joins a name to a path with one separator and canonicalises the result.
#include <cstring>
#include <string>

#include <shlwapi.h>
#include <windows.h>

#include "paths/canonical_path.h"

BOOL PathAppendA(LPSTR path, LPCSTR more) {
    if (path == nullptr || more == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The appended part is always taken below the path, as the platform does with "\name".
    while (*more == '/') ++more;
    std::string joined = path;
    if (!joined.empty() && joined.back() != '/' && *more != '\0') joined += '/';
    joined += more;
    std::string result = CanonicalPath(joined);
    if (!FitsMaxPath(result)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    memcpy(path, result.c_str(), result.size() + 1);
    return TRUE;
}
