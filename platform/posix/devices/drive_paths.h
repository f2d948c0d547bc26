// The two ways a drive letter is named in a path: its root ("a:\") and its raw device ("\\.\a:").
#pragma once

#include <windows.h>

// True when path is exactly a drive root, "x:\"; letter receives x in upper case.
bool ParseDriveRoot(LPCSTR path, char* letter);
// True when path begins with a drive letter and colon ("x:", "x:\dir"); letter receives x in upper case.
bool ParseDriveLetterPrefix(LPCSTR path, char* letter);
// True when path is exactly a raw drive, "\\.\x:"; letter receives x in upper case.
bool ParseRawDrivePath(LPCSTR path, char* letter);
