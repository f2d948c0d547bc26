/*
 * Checks the translation of errno values into Win32 error codes, first against a table of expected
 * pairs and then by asking the system for a message text for each code that a range of errno
 * values yields.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "platform/posix/files/file_handle.h"

TEST(Win32Errors, ErrnoBecomesTheCodeWindowsGives) {
    // Several errno values may share one code, as EACCES, EPERM and EISDIR do, so a code cannot be
    // turned back into its errno.
    struct Case {
        int error;
        DWORD code;
    } cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EEXIST, ERROR_FILE_EXISTS},
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {EBUSY, ERROR_BUSY},
        {EROFS, ERROR_WRITE_PROTECT},
        {EIO, ERROR_IO_DEVICE},
        {ENXIO, ERROR_DEVICE_NOT_CONNECTED},
        {ENODEV, ERROR_BAD_UNIT},
        {ENOMEDIUM, ERROR_NOT_READY},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EBADF, ERROR_INVALID_HANDLE},
        {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
        {EPROTO, ERROR_GEN_FAILURE},
    };
    for (const Case& c : cases) EXPECT_EQ(Win32ErrorFromErrno(c.error), c.code) << strerror(c.error);
}

// Whatever a file or device call can fail with, the user gets the system's text for it.
TEST(Win32Errors, EveryCodeTheMappingGivesHasASystemText) {
    // Runs past the last errno Linux defines, 133, so numbers without a meaning must also give a
    // code that has a text.
    for (int error = 0; error < 140; ++error) {
        DWORD code = Win32ErrorFromErrno(error);
        char* text = nullptr;
        // With the allocate flag the call stores a buffer pointer through this argument, hence the
        // cast of its address; LocalFree releases that buffer.
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                          FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                      nullptr, code, 0x400, reinterpret_cast<LPSTR>(&text), 0, nullptr);
        EXPECT_GT(length, 0u) << "errno " << error << " -> " << code;
        LocalFree(text);
    }
}
