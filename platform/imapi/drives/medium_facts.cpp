#include "platform/imapi/drives/medium_facts.h"

#include <algorithm>

#include <imapi.h>

#include "platform/imapi/drives/profiles.h"

namespace {

constexpr int64_t kBlockBytes = 2048;

bool HoldsData(burn::burn_disc_status status) {
    return status == burn::BURN_DISC_APPENDABLE || status == burn::BURN_DISC_FULL;
}

// Write-once media take data while blank or appendable; rewritable ones always do (after an erase
// if need be); pressed media never.
LONG FlagsFor(ProfileKind kind, const MediumFacts& facts) {
    LONG flags = 0;
    if (IsRewritable(kind)) flags |= MEDIA_RW;
    if (facts.status == burn::BURN_DISC_UNSUITABLE) return flags | MEDIA_FORMAT_UNUSABLE_BY_IMAPI;
    if (kind == ProfileKind::kReadOnly) return flags;
    bool blank = IsBlank(facts);
    if (IsRewritable(kind) || blank || facts.status == burn::BURN_DISC_APPENDABLE) flags |= MEDIA_WRITABLE;
    if (blank) flags |= MEDIA_BLANK;
    return flags;
}

}  // namespace

bool LacksMedium(const MediumFacts& facts) {
    if (facts.status == burn::BURN_DISC_EMPTY) return true;
    bool statusKnown = facts.status == burn::BURN_DISC_BLANK || HoldsData(facts.status) ||
                       facts.status == burn::BURN_DISC_UNSUITABLE;
    return facts.profile == 0 && !statusKnown;
}

bool IsBlank(const MediumFacts& facts) { return facts.status == burn::BURN_DISC_BLANK && !facts.holdsVolume; }

MediaState MediaStateFromFacts(const MediumFacts& facts) {
    MediaState state;
    if (LacksMedium(facts)) return state;
    ProfileKind kind = KindOfProfile(facts.profile);
    state.type = MEDIA_CDDA_CDROM;
    state.flags = FlagsFor(kind, facts);
    // libburn's estimate of the free space holds for media that can still take a session; a closed
    // disc, or an overwritable one holding a volume, has none left until it is erased.
    int64_t room = std::max<int64_t>(facts.availableBytes, 0) / kBlockBytes;
    bool takesData = IsBlank(facts) || facts.status == burn::BURN_DISC_APPENDABLE;
    if (takesData && kind != ProfileKind::kReadOnly) state.freeBlocks = room;
    // Overwritable media know no lead-out; their size is what libburn may write on them (once
    // formatted: an unformatted BD-RE's raw size loses its spare areas to the format).
    int64_t leadOut = facts.endLbaValid ? facts.endLba : 0;
    if (AlwaysReportedBlank(facts.profile)) leadOut = room;
    state.capacityBlocks = std::max(leadOut, state.freeBlocks);
    return state;
}
