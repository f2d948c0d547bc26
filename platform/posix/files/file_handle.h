// What a file HANDLE is here: an open file descriptor, shared by ordinary files and raw drives.
#pragma once

#include <string>

#include <windows.h>

struct FileHandle {
    int fd;
    DWORD access = 0;                                       // GENERIC_READ / GENERIC_WRITE asked for
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;       // what this handle lets other opens do
    // A raw drive's size when it was opened, and what it is named by in messages: a disk does not
    // shrink, so data that ends before this size is a failed read, not the end of the disk.
    long long rawSize = -1;
    std::string rawName;
};

// Wraps an open descriptor in a new HANDLE (CloseHandle closes it), with the access it was opened
// for and the sharing it allows, so that a conflicting open of the same file can be refused.
HANDLE MakeFileHandle(int fd, DWORD access = 0, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE);

// Whether the sharing modes of the handles open on the file (device and inode) allow a new open
// with this access and sharing, as Windows decides it.
bool SharingAllows(unsigned long long device, unsigned long long inode, DWORD access, DWORD share);
// The handle's descriptor holder, or nullptr when the HANDLE is not a file handle.
FileHandle* AsFileHandle(HANDLE handle);

// The one place where errno values become Win32 error codes.
DWORD Win32ErrorFromErrno(int error);

// Opens "\\.\x:" (the drive the device map gives for letter x) raw and read-only. Sets the last
// error and answers INVALID_HANDLE_VALUE on failure. CreateFileA hands such paths here.
HANDLE OpenRawDrive(LPCSTR devicePath, DWORD access, DWORD share, DWORD disposition);
