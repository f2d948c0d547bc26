#include "platform/imapi/iso/iso_errors.h"

#include "platform/imapi/iso/libisofs_api.h"

namespace {

bool Is(int error, unsigned int code) { return error == static_cast<int>(code); }

// libisofs's file errors (ISO_FILE_ERROR down to ISO_FILE_OFFSET_TOO_BIG) share one code range.
bool IsFileError(int error) {
    unsigned int low = static_cast<unsigned int>(error) & 0xFFFFu;
    return low >= 0xFF6Au && low <= 0xFF80u;
}

}  // namespace

HRESULT ImapiErrorFromIso(int error) {
    if (error >= 0) return S_OK;
    if (Is(error, ISO_CANCELED)) return IMAPI_E_USERABORT;
    if (Is(error, ISO_OUT_OF_MEM)) return E_OUTOFMEMORY;
    if (Is(error, ISO_RR_NAME_TOO_LONG) || Is(error, ISO_RR_NAME_RESERVED) || Is(error, ISO_NODE_NAME_NOT_UNIQUE))
        return IMAPI_E_BADJOLIETNAME;
    if (Is(error, ISO_BOOT_IMAGE_NOT_VALID) || Is(error, ISO_BOOT_IMAGE_OVERFLOW) || Is(error, ISO_BOOT_NO_CATALOG))
        return IMAPI_E_INVALIDIMAGE;
    // Unreadable, vanished or changed sources are failures to build the image file.
    if (IsFileError(error)) return IMAPI_E_FILEACCESS;
    return IMAPI_E_GENERIC;
}
