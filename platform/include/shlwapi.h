// Path and string helpers. Paths are POSIX paths ("/" separated); every buffer holds MAX_PATH bytes.
#pragma once

#include "win/basetypes.h"

BOOL PathIsRelativeA(LPCSTR path);
// Appends "more" to "path" with one separator and canonicalises; FALSE (path unchanged) when the
// result does not fit in MAX_PATH.
BOOL PathAppendA(LPSTR path, LPCSTR more);
// Resolves "." and ".." components; FALSE (destination empty) when the result does not fit in MAX_PATH.
BOOL PathCanonicalizeA(LPSTR destination, LPCSTR source);
BOOL PathRemoveFileSpecA(LPSTR path);
// Removes one separator from the end of the path, unless it is the root's.
LPSTR PathRemoveBackslashA(LPSTR path);
BOOL PathRemoveFileSpecW(LPWSTR path);
LPSTR PathFindFileNameA(LPCSTR path);
LPWSTR PathFindFileNameW(LPCWSTR path);
LPWSTR StrCpyW(LPWSTR destination, LPCWSTR source);
