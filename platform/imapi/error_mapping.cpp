#include "platform/imapi/error_mapping.h"

#include <cerrno>

HRESULT ImapiErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return S_OK;
        case ENOMEM:
            return E_OUTOFMEMORY;
        default:
            // Full file systems, missing folders, refused access and I/O errors all mean that the
            // image could not be written or read; the diagnostic beside it gives the system's reason.
            return IMAPI_E_FILEACCESS;
    }
}
