// One optical drive that libburn found, shared by every device object made for it. Operations on the
// drive take its mutex; the grab (libburn's exclusive open) is held by the device that opened the
// drive, or for the span of a single operation when no device holds it.
#pragma once

#include <mutex>
#include <vector>

#include <windows.h>

#include "platform/imapi/drives/drive_identity.h"
#include "platform/imapi/drives/libburn_api.h"
#include "platform/imapi/drives/libburn_messages.h"

// How a drive is grabbed: to use its disc (the tray is closed, problems are reported), to hold it
// for later use (the tray is left as it is, problems are reported), or to look at it in passing (the
// tray is left alone, and a drive that is busy elsewhere is quietly left alone).
enum class GrabMode { kUse, kHold, kLook };

class DriveSlot {
public:
    DriveSlot(burn::burn_drive* drive, DriveIdentity identity);
    DriveSlot(const DriveSlot&) = delete;
    DriveSlot& operator=(const DriveSlot&) = delete;

    burn::burn_drive* Drive() const { return drive_; }
    const DriveIdentity& Identity() const { return identity_; }
    std::mutex& Mutex() { return mutex_; }

    // The rest is called with Mutex() held.
    bool Grabbed() const { return grabbed_; }
    HRESULT Grab(GrabMode mode);
    // A drive held with its tray left alone and no medium seen is grabbed again with the tray
    // closed, so that a write or an erase finds the disc the user put in.
    HRESULT LoadIfEmpty();
    void Release(bool eject);
    const void* Holder() const { return holder_; }
    void SetHolder(const void* holder) { holder_ = holder; }
    // Takes libburn's queued messages, reports them under the drive's path and hands them back.
    std::vector<LibburnMessage> ReportMessages() const;

private:
    burn::burn_drive* const drive_;
    const DriveIdentity identity_;
    std::mutex mutex_;
    bool grabbed_ = false;
    bool loaded_ = false;  // grabbed with the tray closed
    const void* holder_ = nullptr;
};

// Keeps the drive grabbed for one operation: grabs it if nobody holds it and lets it go afterwards,
// so that other programs can use the drive between our operations.
class DriveUse {
public:
    DriveUse(DriveSlot& slot, GrabMode mode);
    ~DriveUse();
    DriveUse(const DriveUse&) = delete;
    DriveUse& operator=(const DriveUse&) = delete;

    HRESULT Result() const { return result_; }

private:
    DriveSlot& slot_;
    HRESULT result_ = S_OK;
    bool temporary_ = false;
};
