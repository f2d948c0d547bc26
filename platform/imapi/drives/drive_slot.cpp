/*
 * Tracks who has a drive grabbed and keeps that state in step with libburn. DriveSlot makes and
 * ends the grab, and DriveUse borrows it for a scope, releasing only a grab it made itself.
 */
#include "platform/imapi/drives/drive_slot.h"

#include <utility>

#include "platform/imapi/drives/drive_failures.h"

DriveSlot::DriveSlot(burn::burn_drive* drive, DriveIdentity identity)
    : drive_(drive), identity_(std::move(identity)) {}

HRESULT DriveSlot::Grab(GrabMode mode) {
    if (grabbed_) return S_OK;
    // Empties the queue first, so GrabFailure judges only messages from this grab.
    ReportMessages();
    bool load = mode == GrabMode::kUse;
    int grabbed = burn::burn_drive_grab(drive_, load ? 1 : 0);
    std::vector<LibburnMessage> messages = mode == GrabMode::kLook ? TakeLibburnMessages() : ReportMessages();
    if (grabbed != 1) return GrabFailure(messages);
    grabbed_ = true;
    loaded_ = load;
    return S_OK;
}

HRESULT DriveSlot::LoadIfEmpty() {
    if (!grabbed_ || loaded_ || burn::burn_disc_get_status(drive_) != burn::BURN_DISC_EMPTY) return S_OK;
    burn::burn_drive_release(drive_, 0);
    // Cleared because Grab returns at once while it is set. The holder survives the regrab and is
    // dropped only if that fails.
    grabbed_ = false;
    HRESULT result = Grab(GrabMode::kUse);
    if (FAILED(result)) holder_ = nullptr;
    return result;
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
    if (slot.Grabbed()) {
        if (mode == GrabMode::kUse) result_ = slot.LoadIfEmpty();
        return;
    }
    result_ = slot.Grab(mode);
    temporary_ = SUCCEEDED(result_);
}

DriveUse::~DriveUse() {
    // If the slot was already released within the scope, as an eject does, Release finds nothing
    // grabbed and returns.
    if (temporary_) slot_.Release(false);
}
