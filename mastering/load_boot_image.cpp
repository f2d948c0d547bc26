// Copies a boot image file into the stream the Joliet format offers for it.
#include <windows.h>

#include "mastering/disc_properties.h"

namespace {

// A no-emulation image is written followed by three times its length of zero bytes. The stream
// takes a 32-bit count, so larger images cannot be handed over whole and are refused (far beyond
// anything a boot loader reads).
constexpr ULONGLONG kLargestStreamWrite = 0xFFFFFFFFull;

ULONGLONG BufferSize(DWORD fileSize, bool padToFourTimes) {
    return padToFourTimes ? 4ull * fileSize : fileSize;
}

// The file's size when it fits the stream write; false for larger files (and ones above 4 GiB,
// whose low 32 bits alone would copy a truncated image).
bool ReadFileSize(HANDLE file, bool padToFourTimes, DWORD* size) {
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    *size = GetFileSize(file, &high);
    if (*size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
    return high == 0 && BufferSize(*size, padToFourTimes) <= kLargestStreamWrite;
}

HRESULT WriteFromStart(IStream* stream, const BYTE* bytes, ULONG count) {
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG written = 0;
    return stream->Write(bytes, count, &written);
}

}  // namespace

HRESULT LoadBootImage(const char* path, IStream* stream, bool padToFourTimes) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return E_FAIL;
    DWORD size = 0;
    if (!ReadFileSize(file, padToFourTimes, &size)) {
        CloseHandle(file);
        return E_FAIL;
    }
    // One byte at least, so that an empty file does not read as a failed allocation.
    SIZE_T bufferSize = static_cast<SIZE_T>(BufferSize(size, padToFourTimes));
    auto* buffer = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bufferSize ? bufferSize : 1));
    if (buffer == nullptr) {
        CloseHandle(file);
        return E_FAIL;
    }
    DWORD read = 0;
    if (!ReadFile(file, buffer, size, &read, nullptr)) read = 0;
    CloseHandle(file);
    HRESULT result = WriteFromStart(stream, buffer, padToFourTimes ? 4 * read : read);
    GlobalFree(buffer);
    return result;
}
