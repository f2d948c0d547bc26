// Error codes for calls that name a path: a missing file and a missing folder on the way to it are
// different errors on Windows, and scripts print or return them.
#pragma once

#include <windows.h>

// The Win32 error for an errno that a call on this path reported. ENOENT becomes
// ERROR_PATH_NOT_FOUND when the folder that should hold the last component does not exist.
DWORD Win32ErrorForPath(int error, const char* path);
