// What libburn tells about the medium in a grabbed drive, and how the engine's MediaState is made
// from it. Kept apart from the drive so that the mapping is tested without a drive.
#pragma once

#include "platform/imapi/drives/libburn_api.h"
#include "platform/imapi/recorder_device.h"

// Whether a medium that is formatted before use (DVD+RW, BD-RE) has been; other media are kNone.
enum class FormatState { kNone, kUnformatted, kFormatted };

struct MediumFacts {
    int profile = 0;                                        // burn_disc_get_profile
    burn::burn_disc_status status = burn::BURN_DISC_EMPTY;  // burn_disc_get_status
    int64_t availableBytes = 0;                             // burn_disc_available_space, or what an
                                                            // unformatted disc holds once formatted
    bool endLbaValid = false;                               // burn_drive_get_start_end_lba
    int endLba = 0;                                         // start of the lead-out on blank media
    FormatState format = FormatState::kNone;                // burn_disc_get_formats
    // An overwritable disc (which libburn always calls blank) holding an ISO 9660 volume.
    bool holdsVolume = false;
};

// No medium: the drive says it is empty, or it knows neither a profile nor a usable status.
bool LacksMedium(const MediumFacts& facts);
// Blank as a user means it: nothing recorded, also on overwritable media.
bool IsBlank(const MediumFacts& facts);
MediaState MediaStateFromFacts(const MediumFacts& facts);
