// What one disc master object holds, shared with the Joliet format object it hands out.
#pragma once

#include <imapi.h>

#include "platform/imapi/com/disc_recorder.h"
#include "platform/imapi/com/joliet_settings.h"
#include "platform/imapi/progress_sinks.h"
#include "platform/imapi/iso/staged_tree.h"

struct MasteringSession {
    MasteringSession() = default;
    ~MasteringSession() { SetActiveRecorder(nullptr); }
    MasteringSession(const MasteringSession&) = delete;
    MasteringSession& operator=(const MasteringSession&) = delete;

    // Takes one reference of recorder (nullptr clears), releasing the one held before.
    void SetActiveRecorder(CDiscRecorder* recorder) {
        if (activeRecorder) activeRecorder->Release();
        activeRecorder = recorder;
    }

    bool opened = false;
    bool jolietActive = false;
    bool verifyAfterRecording = false;  // IDiscVerification
    CDiscRecorder* activeRecorder = nullptr;
    StagedTree staged;
    JolietSettings joliet;
    ProgressSinks sinks;
};

// Records the staged image on the active recorder (the caller checked there is one).
HRESULT RecordStagedImage(MasteringSession& session, bool simulate, bool eject);
