#include "platform/imapi/drives/drive_failures.h"

#include <cctype>
#include <cerrno>
#include <string>

#include <imapi.h>

#include "platform/imapi/drives/profiles.h"

namespace {

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool MentionsUnderrun(const std::vector<LibburnMessage>& messages) {
    for (const LibburnMessage& message : messages)
        if (Lowered(message.text).find("underrun") != std::string::npos) return true;
    return false;
}

bool AnyAtLeast(const std::vector<LibburnMessage>& messages, const char* severity) {
    for (const LibburnMessage& message : messages)
        if (IsAtLeast(message, severity)) return true;
    return false;
}

// A drive that reports no settled state yet is treated as one without a usable medium.
bool Unsettled(const MediumFacts& facts) {
    return facts.status == burn::BURN_DISC_UNREADY || facts.status == burn::BURN_DISC_UNGRABBED;
}

// "A drive operation is still going on"
constexpr int kDriveBusyCode = 0x00020102;

}  // namespace

bool RefusedWhileBusy(const std::vector<LibburnMessage>& messages) {
    for (const LibburnMessage& message : messages)
        if (message.code == kDriveBusyCode) return true;
    return false;
}

HRESULT GrabFailure(const std::vector<LibburnMessage>& messages) {
    switch (FirstSystemError(messages)) {
    case EBUSY:
        return IMAPI_E_DEVICE_STILL_IN_USE;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return IMAPI_E_DEVICE_NOTPRESENT;
    default:
        return IMAPI_E_DEVICE_NOTACCESSIBLE;
    }
}

ErasePlan PlanErase(const MediumFacts& facts, bool erasable, bool full) {
    if (LacksMedium(facts) || Unsettled(facts)) return {EraseMethod::kRefuse, IMAPI_E_MEDIUM_NOTPRESENT};
    if (facts.status == burn::BURN_DISC_UNSUITABLE) return {EraseMethod::kRefuse, IMAPI_E_MEDIUM_INVALIDTYPE};
    ProfileKind kind = KindOfProfile(facts.profile);
    // An unformatted disc is made usable, and a full erase formats the disc anew: the drive then
    // rewrites the whole of it. Media that are not formatted have their start overwritten.
    if (facts.format == FormatState::kUnformatted || (full && FormattedBeforeUse(facts.profile)))
        return {EraseMethod::kFormat, S_OK};
    if (kind == ProfileKind::kOverwritable) return {EraseMethod::kZeroFill, S_OK};
    bool blank = IsBlank(facts);
    if (kind == ProfileKind::kErasable) {
        // A quick erase of a blank disc has nothing to do; a full one still wipes what an earlier
        // quick erase left in the data area.
        if (blank && !full) return {EraseMethod::kNothing, S_OK};
        return {EraseMethod::kBlank, S_OK};
    }
    if (kind == ProfileKind::kUnknown && erasable && !blank) return {EraseMethod::kBlank, S_OK};
    return {EraseMethod::kRefuse, IMAPI_E_MEDIUM_INVALIDTYPE};
}

HRESULT WriteRefusal(const MediumFacts& facts, uint64_t imageBytes) {
    if (LacksMedium(facts) || Unsettled(facts)) return IMAPI_E_MEDIUM_NOTPRESENT;
    ProfileKind kind = KindOfProfile(facts.profile);
    if (kind == ProfileKind::kReadOnly || facts.status == burn::BURN_DISC_UNSUITABLE)
        return IMAPI_E_MEDIUM_INVALIDTYPE;
    // The image starts at block 0 and closes the disc: only a blank medium takes it. An unformatted
    // one is formatted first.
    if (!IsBlank(facts)) return IMAPI_E_DISCFULL;
    if (imageBytes == 0) return IMAPI_E_INVALIDIMAGE;
    if (facts.availableBytes < 0 || imageBytes > static_cast<uint64_t>(facts.availableBytes))
        return IMAPI_E_DISCFULL;
    return S_OK;
}

HRESULT WriteOutcome(const WriteEnding& ending, const std::vector<LibburnMessage>& messages) {
    if (ending.cancelled) return IMAPI_E_USERABORT;
    if (ending.sourceFailed) return IMAPI_E_GENERIC;
    // A write that libburn never ran can leave wrote_well untouched: success needs the whole image.
    if (ending.wroteWell && ending.imageDone) return S_OK;
    return MentionsUnderrun(messages) ? IMAPI_E_LOSS_OF_STREAMING : IMAPI_E_GENERIC;
}

bool WorthAnotherWriteType(const WriteEnding& ending, bool mediumStillBlank) {
    if (ending.cancelled || ending.sourceFailed || (ending.wroteWell && ending.imageDone)) return false;
    return ending.imageUntouched && mediumStillBlank;
}

HRESULT EraseOutcome(bool wroteWell, const std::vector<LibburnMessage>& messages) {
    if (!wroteWell || AnyAtLeast(messages, "SORRY")) return IMAPI_E_GENERIC;
    return S_OK;
}
