// Builds the records libburn's answers are turned into (a medium's facts, a queued message), so that
// the mapping tests read as tables of what libburn said.
#pragma once

#include <cstdint>

#include "platform/imapi/drives/libburn_messages.h"
#include "platform/imapi/drives/medium_facts.h"

// The disc statuses the tables name.
using burn::BURN_DISC_APPENDABLE;
using burn::BURN_DISC_BLANK;
using burn::BURN_DISC_EMPTY;
using burn::BURN_DISC_FULL;
using burn::BURN_DISC_UNREADY;
using burn::BURN_DISC_UNSUITABLE;

inline MediumFacts Facts(int profile, burn::burn_disc_status status, int64_t available = 0) {
    MediumFacts facts;
    facts.profile = profile;
    facts.status = status;
    facts.availableBytes = available;
    return facts;
}

// An overwritable disc (libburn calls it blank) that holds an ISO 9660 volume.
inline MediumFacts WithVolume(MediumFacts facts) {
    facts.holdsVolume = true;
    return facts;
}

inline MediumFacts Unformatted(MediumFacts facts) {
    facts.format = FormatState::kUnformatted;
    return facts;
}

inline LibburnMessage Message(const char* severity, const char* text, int osErrno = 0, int code = 0) {
    LibburnMessage message;
    message.code = code;
    message.severity = severity;
    message.text = text;
    message.osErrno = osErrno;
    return message;
}
