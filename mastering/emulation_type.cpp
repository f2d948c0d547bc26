// The El Torito emulation type of a boot image, from the word at offset 24 of its first sector.
#include <windows.h>

#include "mastering/boot_image.h"

namespace {

// In a FAT boot sector the word at offset 24 is the number of sectors per track, which tells the
// emulated floppies apart (boot_emulation.h). Anything else is booted without emulation.
constexpr LONG kSectorsPerTrackOffset = 24;

BYTE EmulationForSectorsPerTrack(WORD sectorsPerTrack) {
    for (const FloppyKind& floppy : kEmulatedFloppies)
        if (floppy.sectorsPerTrack == sectorsPerTrack) return floppy.emulation;
    return kBootNoEmulation;
}

}  // namespace

BYTE DetectEmulationType(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kBootNoEmulation;
    BYTE word[2] = {0, 0};
    DWORD read = 0;
    bool positioned = SetFilePointer(file, kSectorsPerTrackOffset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    if (!positioned || !ReadFile(file, word, sizeof word, &read, nullptr)) read = 0;
    CloseHandle(file);
    if (read < sizeof word) return kBootNoEmulation;
    return EmulationForSectorsPerTrack(static_cast<WORD>(word[0] | (word[1] << 8)));
}
