// The IMAPI_E_* code for each way a drive operation can be refused or fail. Pure functions over
// what libburn reported, so that every branch is tested without a drive.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

#include "platform/imapi/drives/libburn_messages.h"
#include "platform/imapi/drives/medium_facts.h"

// libburn refused to start an operation because its previous one on the drive has not quite
// ended: its worker outlives the idle state for a moment (longer after a cancel).
bool RefusedWhileBusy(const std::vector<LibburnMessage>& messages);

// Why burn_drive_grab failed: another user holds the drive, the drive is gone, or it cannot be used.
HRESULT GrabFailure(const std::vector<LibburnMessage>& messages);

enum class EraseMethod {
    kRefuse,    // `refusal` says why
    kNothing,   // already blank and a quick erase was asked
    kBlank,     // burn_disc_erase, fast or full
    kZeroFill,  // overwritable media, quick: overwrite the start with zeros
    kFormat,    // DVD+RW, BD-RE: format (again), then overwrite the start with zeros
};

struct ErasePlan {
    EraseMethod method = EraseMethod::kRefuse;
    HRESULT refusal = S_OK;
};

ErasePlan PlanErase(const MediumFacts& facts, bool erasable, bool full);

// S_OK when an image of `imageBytes` can be written onto the medium; else why not.
HRESULT WriteRefusal(const MediumFacts& facts, uint64_t imageBytes);

struct WriteEnding {
    bool cancelled = false;       // the user asked to stop
    bool sourceFailed = false;    // the image could not be read to its end
    bool wroteWell = false;       // burn_drive_wrote_well
    bool imageDone = false;       // the whole image was handed to libburn
    bool imageUntouched = false;  // libburn never asked for a byte of the image
};

// The result of a write that was started.
HRESULT WriteOutcome(const WriteEnding& ending, const std::vector<LibburnMessage>& messages);
// Whether a write that failed may be tried again with another write type: the drive refused the
// type before any data reached it (a drive without RESERVE TRACK refuses SAO on DVD+R that way) and
// the medium is still blank. A cancel or a broken image ends the write whatever the type.
bool WorthAnotherWriteType(const WriteEnding& ending, bool mediumStillBlank);
// The result of an erase that was started: it failed when libburn says so or refused with a message.
HRESULT EraseOutcome(bool wroteWell, const std::vector<LibburnMessage>& messages);
