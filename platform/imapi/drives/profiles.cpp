#include "platform/imapi/drives/profiles.h"

ProfileKind KindOfProfile(int profile) {
    switch (profile) {
    case 0x00:
        return ProfileKind::kNone;
    case 0x08:  // CD-ROM
    case 0x10:  // DVD-ROM
    case 0x40:  // BD-ROM
    case 0x42:  // BD-R random recording: libburn does not write it
        return ProfileKind::kReadOnly;
    case 0x09:  // CD-R
    case 0x11:  // DVD-R sequential
    case 0x15:  // DVD-R DL sequential
    case 0x16:  // DVD-R DL layer jump
    case 0x1b:  // DVD+R
    case 0x2b:  // DVD+R DL
    case 0x41:  // BD-R sequential
        return ProfileKind::kWriteOnce;
    case 0x0a:  // CD-RW
    case 0x13:  // DVD-RW restricted overwrite: libburn blanks it back to sequential
    case 0x14:  // DVD-RW sequential
        return ProfileKind::kErasable;
    case 0x12:  // DVD-RAM
    case 0x1a:  // DVD+RW
    case 0x43:  // BD-RE
        return ProfileKind::kOverwritable;
    default:
        return ProfileKind::kUnknown;
    }
}

MediaFamily FamilyOfProfile(int profile) {
    if (profile >= 0x10 && profile <= 0x3f) return MediaFamily::kDvd;
    if (profile >= 0x40 && profile <= 0x4f) return MediaFamily::kBd;
    return MediaFamily::kCd;
}

bool AlwaysReportedBlank(int profile) {
    return profile == 0x12 || profile == 0x13 || profile == 0x1a || profile == 0x43;
}

bool FormattedBeforeUse(int profile) { return profile == 0x1a || profile == 0x43; }

bool IsRewritable(ProfileKind kind) {
    return kind == ProfileKind::kErasable || kind == ProfileKind::kOverwritable;
}
