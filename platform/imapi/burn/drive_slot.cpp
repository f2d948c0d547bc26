/*
 * Tracks whether a libburn drive is grabbed and turns its queued messages into reports or a
 * failure code. DriveUse borrows a slot for one scope: it grabs only a slot that is not yet
 * grabbed, and its destructor undoes just that grab, without ejecting. No lock is taken here;
 * LibburnDrive::Write holds the slot's mutex before it makes a DriveUse.
 */
#include "platform/imapi/burn/drive_slot.h"

#include <utility>

#include "platform/imapi/burn/drive_failures.h"

DriveSlot::DriveSlot(burn::burn_drive* drive, DriveIdentity identity)
    : drive_(drive), identity_(std::move(identity)) {}

HRESULT DriveSlot::Grab(GrabMode mode) {
    if (grabbed_) return S_OK;
    // Older messages are drained first, so that GrabFailure judges by those that came with this
    // grab.
    ReportMessages();
    bool use = mode == GrabMode::kUse;
    int grabbed = burn::burn_drive_grab(drive_, use ? 1 : 0);
    // In modes other than kUse the messages are taken without being reported and serve only to
    // choose the failure code.
    std::vector<LibburnMessage> messages = use ? ReportMessages() : TakeLibburnMessages();
    if (grabbed != 1) return GrabFailure(messages);
    grabbed_ = true;
    return S_OK;
}

void DriveSlot::Release(bool eject) {
    if (!grabbed_) return;
    burn::burn_drive_release(drive_, eject ? 1 : 0);
    grabbed_ = false;
    holder_ = nullptr;
    ReportMessages();
}

std::vector<LibburnMessage> DriveSlot::ReportMessages() const {
    std::vector<LibburnMessage> messages = TakeLibburnMessages();
    ReportLibburnMessages(identity_.path, messages);
    return messages;
}

DriveUse::DriveUse(DriveSlot& slot, GrabMode mode) : slot_(slot) {
    if (slot.Grabbed()) return;
    result_ = slot.Grab(mode);
    temporary_ = SUCCEEDED(result_);
}

DriveUse::~DriveUse() {
    if (temporary_) slot_.Release(false);
}
