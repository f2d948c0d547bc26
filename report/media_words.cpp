/*
 * Turns a medium's type and flag bits into words: the type is matched as a whole value, the flags
 * are tested bit by bit.
 */
#include "report/media_words.h"

#include <imapi.h>

namespace {

const char* MediaTypeWord(LONG mediaType) {
    switch (mediaType) {
        case MEDIA_CDDA_CDROM: return "CD-ROM ";
        case MEDIA_CD_ROM_XA: return "CDROM XA ";
        case MEDIA_CD_I: return "Video CD ";
        default: return "CDROM - other ";
    }
}

}  // namespace

std::string DescribeMedia(LONG mediaType, LONG mediaFlags) {
    std::string words = MediaTypeWord(mediaType);
    // A clear writable or blank bit still adds its "Non-" word, a clear rewritable bit adds
    // nothing: MEDIA_CDDA_CDROM with flags 0 gives "CD-ROM Non-writable Non-blank ".
    words += (mediaFlags & MEDIA_WRITABLE) ? "Writable " : "Non-writable ";
    if (mediaFlags & MEDIA_RW) words += "Rewritable ";
    words += (mediaFlags & MEDIA_BLANK) ? "Blank " : "Non-blank ";
    return words;
}
