/*
 * Copies a device to an image through a single buffer: read a chunk, write it, redraw the
 * percentage, until a read returns no bytes. The first read or write that fails ends the loop, and
 * its error code is printed and becomes the result. The front of the buffer keeps the last
 * progress text, so the next redraw knows how much to erase.
 */
#include "pellow/copy_disk.h"

#include <vector>

#include "pellow/exit_status.h"
#include "pellow/pellow.h"
#include "pellow/progress.h"
#include "platform/console.h"

namespace {

int ReportReadFailure(DWORD code) {
    ConsolePrintf("\nError reading disk: %d\n", static_cast<int>(code));
    PrintSystemMessage(code);
    return ErrorExitStatus(code);
}

int ReportWriteFailure(DWORD code) {
    ConsolePrintf("\nError writing image: %d\n", static_cast<int>(code));
    PrintSystemMessage(code);
    return ErrorExitStatus(code);
}

// Writes one chunk whole; a write that takes fewer bytes than asked lost data, so it fails too.
BOOL WriteChunk(HANDLE image, LPCVOID data, DWORD count) {
    DWORD written = 0;
    if (!WriteFile(image, data, count, &written, nullptr)) return FALSE;
    if (written == count) return TRUE;
    // WriteFile itself succeeded here, so the last error is set by hand for CopyChunks to pick up
    // through GetLastError.
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
}

int CopyChunks(HANDLE device, HANDLE image, ULONGLONG totalBytes, CHAR* block) {
    CHAR* textArea = block;
    CHAR* data = block + kTextAreaBytes;
    ULONGLONG copied = 0;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(device, data, kChunkBytes, &count, nullptr)) return ReportReadFailure(GetLastError());
        // A successful read of zero bytes marks the end of the device; totalBytes only feeds the
        // percentage and never stops the loop.
        if (count == 0) return 0;
        if (!WriteChunk(image, data, count)) return ReportWriteFailure(GetLastError());
        copied += count;
        DrawProgress(textArea, copied, totalBytes);
    }
}

}  // namespace

int CopyDisk(HANDLE device, HANDLE image, ULONGLONG totalBytes) {
    std::vector<CHAR> block(kCopyBlockBytes);
    block[0] = '\0';
    ConsolePrintf("Reading disk: ");
    int status = CopyChunks(device, image, totalBytes, block.data());
    ConsolePrintf("\nCompleted\n\n");
    return status;
}
