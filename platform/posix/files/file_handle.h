// What a file HANDLE is here: an open file descriptor, shared by ordinary files and raw drives.
#pragma once

#include <windows.h>

struct FileHandle {
    int fd;
};

// Wraps an open descriptor in a new HANDLE (CloseHandle closes it).
HANDLE MakeFileHandle(int fd);
// The handle's descriptor holder, or nullptr when the HANDLE is not a file handle.
FileHandle* AsFileHandle(HANDLE handle);

// The one place where errno values become Win32 error codes.
DWORD Win32ErrorFromErrno(int error);

// Opens "\\.\x:" (the drive the device map gives for letter x) raw and read-only. Sets the last
// error and answers INVALID_HANDLE_VALUE on failure. CreateFileA hands such paths here.
HANDLE OpenRawDrive(LPCSTR devicePath, DWORD access, DWORD share, DWORD disposition);
