// The El Torito emulation type of a boot image, from the word at offset 24 of its first sector.
#include <windows.h>

#include "mastering/boot_image.h"

namespace {

// In a FAT boot sector the word at offset 24 is the number of sectors per track: 15 on a 1.2 MB
// diskette, 18 on a 1.44 MB one, 36 on a 2.88 MB one. Anything else is booted without emulation.
constexpr LONG kSectorsPerTrackOffset = 24;

const FloppyKind kFloppies[] = {
    {15, kFloppy12Emulation, 1228800, "1.2 MB"},
    {18, kFloppy144Emulation, 1474560, "1.44 MB"},
    {36, kFloppy288Emulation, 2949120, "2.88 MB"},
};

BYTE EmulationForSectorsPerTrack(WORD sectorsPerTrack) {
    for (const FloppyKind& floppy : kFloppies)
        if (floppy.sectorsPerTrack == sectorsPerTrack) return floppy.emulation;
    return kNoEmulation;
}

}  // namespace

const FloppyKind* FloppyOfEmulation(BYTE emulationType) {
    for (const FloppyKind& floppy : kFloppies)
        if (floppy.emulation == emulationType) return &floppy;
    return nullptr;
}

BYTE DetectEmulationType(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kNoEmulation;
    BYTE word[2] = {0, 0};
    DWORD read = 0;
    bool positioned = SetFilePointer(file, kSectorsPerTrackOffset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    if (!positioned || !ReadFile(file, word, sizeof word, &read, nullptr)) read = 0;
    CloseHandle(file);
    if (read < sizeof word) return kNoEmulation;
    return EmulationForSectorsPerTrack(static_cast<WORD>(word[0] | (word[1] << 8)));
}
