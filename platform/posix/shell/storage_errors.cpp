/*
 * Maps errno values to two separate HRESULT families, one for storage objects and one for the
 * desktop folder. The same errno may fall into different groups: ELOOP shares the path-not-found
 * answer in the first and has its own in the second.
 */
#include "shell/storage_errors.h"

#include <cerrno>

#include <windows.h>

HRESULT StorageErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
    case ELOOP:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return STG_E_ACCESSDENIED;
    case EMFILE:
    case ENFILE:
        return STG_E_TOOMANYOPENFILES;
    case ENOMEM:
        return STG_E_INSUFFICIENTMEMORY;
    case ENAMETOOLONG:
        return STG_E_INVALIDNAME;
    case EINVAL:
        return STG_E_INVALIDFUNCTION;
    // Zero lands here too and becomes an error, so call this only after a failure.
    default:
        return STG_E_READFAULT;
    }
}

HRESULT ShellErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case ENAMETOOLONG:
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    case ELOOP:
        return HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME);
    case ENOMEM:
        return E_OUTOFMEMORY;
    case EMFILE:
    case ENFILE:
        return HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
    // EROFS has no case here and gives E_FAIL, while the storage mapping answers access denied.
    default:
        return E_FAIL;
    }
}
