// What a medium's MMC profile number says about it: which family it belongs to (its speed unit) and
// whether it can be written once, rewritten or only read.
#pragma once

enum class ProfileKind {
    kNone,         // no medium, or no profile reported
    kReadOnly,     // pressed CD, DVD or BD
    kWriteOnce,    // CD-R, DVD-R, DVD+R, BD-R (sequential)
    kErasable,     // CD-RW and sequential DVD-RW: blanked by the drive
    kOverwritable, // DVD-RAM, DVD+RW, BD-RE: written in place, never blanked
    kUnknown,      // a profile we do not know
};

enum class MediaFamily { kCd, kDvd, kBd };

ProfileKind KindOfProfile(int profile);
MediaFamily FamilyOfProfile(int profile);
// Rewritable media: erasable and overwritable ones.
bool IsRewritable(ProfileKind kind);
// Media written in place (DVD-RAM, DVD+RW, DVD-RW in restricted overwrite, BD-RE), which libburn
// calls blank whatever they hold: only their content tells.
bool AlwaysReportedBlank(int profile);
// Media that must be formatted before their first use and may be formatted again: DVD+RW, BD-RE.
bool FormattedBeforeUse(int profile);
