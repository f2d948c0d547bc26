// The one place where the shell and its folder storage turn errno values into HRESULTs.
#pragma once

#include <objbase.h>

// What a storage, stream or enumerator answers for a failed system call (STG_E_* codes).
HRESULT StorageErrorFromErrno(int error);
// What the desktop folder answers for a failed system call (Win32 errors as HRESULTs).
HRESULT ShellErrorFromErrno(int error);
