// Copies a boot image file into the stream the Joliet format offers for it. What cannot be a boot
// image is refused here, where its path is known, with the reason on standard error.
#include <windows.h>

#include <string>

#include "mastering/load_boot_image.h"
#include "platform/diagnostics.h"

namespace {

// A no-emulation image is written followed by three times its length of zero bytes. The stream
// takes a 32-bit count, so larger images cannot be handed over whole and are refused (far beyond
// anything a boot loader reads).
constexpr ULONGLONG kLargestStreamWrite = 0xFFFFFFFFull;

ULONGLONG BufferSize(DWORD fileSize, bool padToFourTimes) {
    return padToFourTimes ? 4ull * fileSize : fileSize;
}

HRESULT Refuse(const char* path, const std::string& reason) {
    ReportDiagnostic(*path ? path : "boot image", reason);
    return E_FAIL;
}

// The system's text for an error code, without its line end.
std::string SystemText(DWORD code) {
    LPSTR text = nullptr;
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    DWORD length = FormatMessageA(flags, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string result = length && text ? std::string(text, length) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    return result;
}

std::string TooLarge(ULONGLONG bytes) {
    return "the boot image is larger than the disc-mastering engine accepts (" + std::to_string(bytes) +
           " bytes to hand over)";
}

// Opens the image without waiting on anything that is not a file: a FIFO or a device would
// never end as a boot image does.
HRESULT OpenImage(const char* path, HANDLE* file) {
    if (*path == '\0') return Refuse(path, "no file was named after -i:");
    *file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (*file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return Refuse(path, "the boot image is a folder, not a file");
        return Refuse(path, "cannot open the boot image: " + SystemText(error));
    }
    if (GetFileType(*file) != FILE_TYPE_DISK) {
        CloseHandle(*file);
        return Refuse(path, "the boot image is not a file (a FIFO, a socket or a character device cannot be one)");
    }
    return S_OK;
}

// The file's size when it can be a boot image of this kind.
HRESULT CheckSize(const char* path, HANDLE file, bool padToFourTimes, const FloppyKind* floppy, DWORD* size) {
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    *size = GetFileSize(file, &high);
    if (*size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        return Refuse(path, "cannot read the boot image: " + SystemText(GetLastError()));
    const ULONGLONG fileBytes = (static_cast<ULONGLONG>(high) << 32) | *size;
    if (fileBytes == 0) return Refuse(path, "the boot image is empty");
    if (floppy && fileBytes != floppy->imageBytes)
        return Refuse(path, "its boot sector describes a " + std::string(floppy->name) + " floppy (" +
                                std::to_string(floppy->sectorsPerTrack) + " sectors per track), whose image has " +
                                std::to_string(floppy->imageBytes) + " bytes, but this one has " +
                                std::to_string(fileBytes));
    const ULONGLONG handed = padToFourTimes ? 4 * fileBytes : fileBytes;
    if (handed > kLargestStreamWrite) return Refuse(path, TooLarge(handed));
    return S_OK;
}

HRESULT WriteFromStart(const char* path, IStream* stream, const BYTE* bytes, ULONG count) {
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG written = 0;
    HRESULT result = stream->Write(bytes, count, &written);
    if (result == STG_E_MEDIUMFULL) {
        Refuse(path, TooLarge(count));
    } else if (FAILED(result)) {
        char code[16];
        wsprintfA(code, "%08x", static_cast<unsigned>(result));
        Refuse(path, std::string("the disc-mastering engine did not take the boot image (error ") + code + ")");
    }
    return result;
}

}  // namespace

HRESULT LoadBootImage(const char* path, IStream* stream, bool padToFourTimes, const FloppyKind* floppy) {
    HANDLE file = INVALID_HANDLE_VALUE;
    if (FAILED(OpenImage(path, &file))) return E_FAIL;
    DWORD size = 0;
    if (FAILED(CheckSize(path, file, padToFourTimes, floppy, &size))) {
        CloseHandle(file);
        return E_FAIL;
    }
    SIZE_T bufferSize = static_cast<SIZE_T>(BufferSize(size, padToFourTimes));
    auto* buffer = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bufferSize));
    if (buffer == nullptr) {
        CloseHandle(file);
        return Refuse(path, "not enough memory for a boot image of " + std::to_string(bufferSize) + " bytes");
    }
    DWORD read = 0;
    BOOL readWell = ReadFile(file, buffer, size, &read, nullptr);
    DWORD error = readWell ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    if (!readWell || read < size) {
        GlobalFree(buffer);
        return Refuse(path, readWell ? std::string("the boot image became shorter while it was read")
                                     : "cannot read the boot image: " + SystemText(error));
    }
    HRESULT result = WriteFromStart(path, stream, buffer, padToFourTimes ? 4 * read : read);
    GlobalFree(buffer);
    return result;
}
