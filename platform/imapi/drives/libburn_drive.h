// A real optical drive as a recorder device, through libburn.
#pragma once

#include <memory>
#include <string>

#include "platform/imapi/drives/drive_slot.h"
#include "platform/imapi/drives/medium_facts.h"
#include "platform/imapi/recorder_device.h"

class LibburnDrive final : public RecorderDevice {
public:
    explicit LibburnDrive(std::shared_ptr<DriveSlot> slot);
    ~LibburnDrive() override;

    std::string Path() const override;
    void DisplayNames(std::string* vendor, std::string* product, std::string* revision) const override;
    LONG RecorderType() const override;
    HRESULT Open() override;
    HRESULT Close() override;
    HRESULT QueryMedia(MediaState* state) override;
    LONG MaxWriteSpeed() override;
    HRESULT SetWriteSpeed(LONG speed) override;
    HRESULT Erase(bool full) override;
    HRESULT Write(ImageSource& source, const WriteProgress& progress) override;
    HRESULT ReadBack(int64_t first, int64_t count, uint8_t* buffer, int64_t* blocksRead) override;
    HRESULT Eject() override;

private:
    // Each called with the slot's mutex held and the drive grabbed.
    HRESULT BlankDisc(bool full);
    HRESULT ZeroStart();
    // Formats a DVD+RW or BD-RE; `again` also when it is formatted already. `announce` reports the
    // progress, for a format that precedes a write.
    HRESULT FormatDisc(bool again, bool announce);
    HRESULT WriteImage(ImageSource& source, const MediumFacts& facts, const WriteProgress& progress);
    HRESULT WriteAs(burn::burn_write_types type, ImageSource& source, const WriteProgress& progress, bool* retry);
    bool MediumStillBlank();
    void ApplyRequestedSpeed(int profile);
    // After an erase or a write libburn's view of the medium is stale; a drive that stays grabbed
    // must look again.
    void ReassessIfHeld();

    std::shared_ptr<DriveSlot> slot_;
    LONG requestedSpeed_ = -1;  // -1: leave the drive's speed alone
};
