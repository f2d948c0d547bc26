// Erasing: blanking CD-RW and DVD-RW through the drive; overwriting the start of DVD+RW, DVD-RAM and
// BD-RE (quick), formatting DVD+RW and BD-RE anew (full).
#include <algorithm>
#include <vector>

#include <imapi.h>

#include "platform/imapi/drives/drive_failures.h"
#include "platform/imapi/drives/drive_waiting.h"
#include "platform/imapi/drives/libburn_drive.h"
#include "platform/imapi/drives/medium_inquiry.h"

namespace {

// Zeroing the first 64 KiB wipes the system area and the volume descriptors, so nothing reads the
// old file system any more; overwritable media take writes in 32 KiB units.
constexpr off_t kQuickZeroBytes = 64 * 1024;

}  // namespace

HRESULT LibburnDrive::Erase(bool full) {
    std::lock_guard<std::mutex> lock(slot_->Mutex());
    DriveUse use(*slot_, GrabMode::kUse);
    if (FAILED(use.Result())) return use.Result();
    MediumFacts facts = ReadMediumFacts(slot_->Drive());
    bool erasable = burn::burn_disc_erasable(slot_->Drive()) != 0;
    slot_->ReportMessages();
    ErasePlan plan = PlanErase(facts, erasable, full);
    switch (plan.method) {
    case EraseMethod::kNothing:
        return S_OK;
    case EraseMethod::kBlank:
        return BlankDisc(full);
    case EraseMethod::kZeroFill:
        return ZeroStart();
    case EraseMethod::kFormat: {
        // The start is overwritten too: a drive may keep the old blocks through a new format.
        HRESULT formatted = FormatDisc(facts.format != FormatState::kUnformatted, false);
        return SUCCEEDED(formatted) ? ZeroStart() : formatted;
    }
    case EraseMethod::kRefuse:
    default:
        return plan.refusal;
    }
}

// The drive blanks on its own; libburn runs it in the background and cannot stop it safely, so the
// wait ignores cancel requests.
HRESULT LibburnDrive::BlankDisc(bool full) {
    std::vector<LibburnMessage> messages;
    auto start = [&] { burn::burn_disc_erase(slot_->Drive(), full ? 0 : 1); };
    if (!StartOperation(*slot_, start, &messages)) return IMAPI_E_DEVICE_STILL_IN_USE;
    std::vector<LibburnMessage> more = WaitUntilIdle(*slot_, nullptr);
    messages.insert(messages.end(), more.begin(), more.end());
    HRESULT result = EraseOutcome(burn::burn_drive_wrote_well(slot_->Drive()) != 0, messages);
    ReassessIfHeld();
    return result;
}

HRESULT LibburnDrive::ZeroStart() {
    std::vector<char> zeros(kQuickZeroBytes, 0);
    // Bit 0: flush the drive's cache after the write.
    int written = burn::burn_random_access_write(slot_->Drive(), 0, zeros.data(), kQuickZeroBytes, 1);
    slot_->ReportMessages();
    if (written != 1) return IMAPI_E_GENERIC;
    ReassessIfHeld();
    return S_OK;
}
