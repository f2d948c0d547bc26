// Reading the disc back after a recording, for a disc master that was asked to (IDiscVerification).
#pragma once

#include <imapi.h>

#include "platform/imapi/com/mastering_session.h"
#include "platform/imapi/recorder_device.h"
#include "platform/imapi/verification/track_digests.h"

// Compares the disc in `device` with the session's staged tree and settings, telling the sinks how
// it goes. S_OK, DISC_E_VERIFYFAILED or IMAPI_E_USERABORT.
// `digests` are those of what streamed to the recorder, or null.
HRESULT VerifyRecording(MasteringSession& session, RecorderDevice& device, const TrackDigests* digests);
