// The two paths built from the drive argument, in one MAX_PATH buffer that they never run past.
#pragma once

#include <windows.h>

// "a:" becomes "a:\". The argument is copied with a bound of MAX_PATH - 1 bytes (258 characters at
// most, never splitting a character), so the backslash and terminator always fit.
void BuildRootPath(LPCSTR drive, CHAR (&path)[MAX_PATH]);
// "a:" becomes "\\.\a:". At most MAX_PATH - 5 bytes of the argument (255 characters) follow the
// prefix.
void BuildDevicePath(LPCSTR drive, CHAR (&path)[MAX_PATH]);
