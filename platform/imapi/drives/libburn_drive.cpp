#include "platform/imapi/drives/libburn_drive.h"

#include <utility>

#include <imapi.h>

#include "platform/imapi/drives/medium_inquiry.h"
#include "platform/imapi/drives/write_speed.h"

LibburnDrive::LibburnDrive(std::shared_ptr<DriveSlot> slot) : slot_(std::move(slot)) {}

// A device that goes while it holds the drive gives the drive back.
LibburnDrive::~LibburnDrive() { Close(); }

std::string LibburnDrive::Path() const { return slot_->Identity().path; }

void LibburnDrive::DisplayNames(std::string* vendor, std::string* product, std::string* revision) const {
    const DriveIdentity& identity = slot_->Identity();
    if (vendor) *vendor = identity.vendor;
    if (product) *product = identity.product;
    if (revision) *revision = identity.revision;
}

LONG LibburnDrive::RecorderType() const { return slot_->Identity().writesCdrw ? RECORDER_CDRW : RECORDER_CDR; }

HRESULT LibburnDrive::Open() {
    std::lock_guard<std::mutex> lock(slot_->Mutex());
    if (slot_->Holder() == this) return S_OK;
    if (slot_->Holder() != nullptr) return IMAPI_E_DEVICE_STILL_IN_USE;
    // Holding the drive leaves its tray alone: a report shows an open tray as no medium; a write
    // or an erase closes it.
    HRESULT result = slot_->Grab(GrabMode::kHold);
    if (SUCCEEDED(result)) slot_->SetHolder(this);
    return result;
}

HRESULT LibburnDrive::Close() {
    std::lock_guard<std::mutex> lock(slot_->Mutex());
    if (slot_->Holder() == this) slot_->Release(false);
    return S_OK;
}

HRESULT LibburnDrive::QueryMedia(MediaState* state) {
    if (state == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(slot_->Mutex());
    DriveUse use(*slot_, GrabMode::kLook);
    if (FAILED(use.Result())) return use.Result();
    *state = MediaStateFromFacts(ReadMediumFacts(slot_->Drive()));
    slot_->ReportMessages();
    return S_OK;
}

// Asked before the recorder is opened (and whenever a recorder object is made), so the drive is
// looked at in passing if need be: the speed depends on the medium. A drive busy elsewhere answers
// with what the scan saw, in CD units.
LONG LibburnDrive::MaxWriteSpeed() {
    std::lock_guard<std::mutex> lock(slot_->Mutex());
    DriveUse use(*slot_, GrabMode::kLook);
    int profile = slot_->Grabbed() ? ReadProfile(slot_->Drive()) : 0;
    int kbps = ReadMaxWriteKbps(slot_->Drive(), profile);
    slot_->ReportMessages();
    return SpeedFactorFromKbps(kbps, FamilyOfProfile(profile));
}

// Kept until a write: libburn sets speeds on a grabbed drive, and the unit depends on the medium.
HRESULT LibburnDrive::SetWriteSpeed(LONG speed) {
    if (speed < 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(slot_->Mutex());
    requestedSpeed_ = speed;
    return S_OK;
}

HRESULT LibburnDrive::Eject() {
    std::lock_guard<std::mutex> lock(slot_->Mutex());
    if (slot_->Holder() != nullptr && slot_->Holder() != this) return IMAPI_E_DEVICE_STILL_IN_USE;
    DriveUse use(*slot_, GrabMode::kLook);
    if (FAILED(use.Result())) return use.Result();
    slot_->Release(true);
    return S_OK;
}

void LibburnDrive::ApplyRequestedSpeed(int profile) {
    if (requestedSpeed_ < 0) return;
    burn::burn_drive_set_speed(slot_->Drive(), 0, KbpsFromSpeedFactor(requestedSpeed_, FamilyOfProfile(profile)));
}

void LibburnDrive::ReassessIfHeld() {
    if (slot_->Holder() != nullptr) burn::burn_drive_re_assess(slot_->Drive(), 0);
}
