/*
 * Maps a boot emulation type to its floppy image size in bytes, 0 for other types.
 */
#include "platform/imapi/iso/disc_layout.h"

uint64_t FloppyImageSize(uint8_t emulation) {
    switch (emulation) {
        case kBoot12Floppy:
            return 1228800;
        case kBoot144Floppy:
            return 1474560;
        case kBoot288Floppy:
            return 2949120;
        default:
            return 0;
    }
}
