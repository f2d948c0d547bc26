#include "frontend/write_job.h"

#include <windows.h>

#include <platform/console.h>

#include "mastering/disc_properties.h"
#include "mastering/erase.h"
#include "mastering/failure_reporting.h"
#include "mastering/progress_events.h"
#include "mastering/verification_request.h"
#include "records/options.h"
#include "records/run_state.h"
#include "staging/stage_file_specs.h"

namespace {

// The quick erase blanks the disc in front of writing.
void QuickErase(IDiscRecorder* recorder) {
    ConsolePrintf("Erasing disk...\n");
    EraseExclusively(recorder, FALSE);
}

BSTR MakeLabelString() {
    int units = MultiByteToWideChar(CP_THREAD_ACP, 0, Options.volumeLabel, -1, nullptr, 0);
    if (units <= 0) return SysAllocString(WSTR(""));
    BSTR label = SysAllocStringLen(nullptr, static_cast<UINT>(units - 1));
    if (label) MultiByteToWideChar(CP_THREAD_ACP, 0, Options.volumeLabel, -1, label, units);
    return label;
}

void RecordStagedDisc(IDiscMaster* discMaster) {
    ConsolePrintf("Recording disk...\n");
    progressText[0] = '\0';
    ExitOnFailure(discMaster->RecordDisc(FALSE, Options.eject ? TRUE : FALSE));
    ConsolePrintf("...done\n");
}

// The sink lives on the references the disc master takes. Ours spans only the advise call, so that
// a refused advise frees the sink instead of leaving it with no owner.
UINT_PTR AdviseProgressSink(IDiscMaster* discMaster) {
    auto* sink = new CProgressEvents();
    sink->AddRef();
    UINT_PTR cookie = 0;
    HRESULT result = discMaster->ProgressAdvise(sink, &cookie);
    sink->Release();
    ExitOnFailure(result);
    return cookie;
}

void StageAndRecord(RunObjects* objects) {
    UINT_PTR cookie = AdviseProgressSink(objects->discMaster);
    // A Ctrl-C since the handler went in: nothing is staged or recorded, the run still closes.
    if (RunState.cancelRequested.load()) return;
    bool anyStaged = StageFileSpecs(objects->joliet, ExitOnFailure);
    // Every path is staged now. A wildcard may have named a hundred thousand of them, and their
    // list is memory the recording can use.
    std::vector<std::string>().swap(Options.fileSpecs);
    ConsolePrintf("\n");
    if (anyStaged) RecordStagedDisc(objects->discMaster);
    objects->discMaster->ProgressUnadvise(cookie);
}

}  // namespace

int WriteDiscJob(RunObjects* objects) {
    ExitOnFailure(objects->discMaster->SetActiveDiscRecorder(objects->recorder));
    if (Options.quickErase) QuickErase(objects->recorder);
    if (Options.fileSpecs.empty()) {
        if (Options.verbose) ConsolePrintf("No files specified. Quitting...\n");
        ReleaseRunObjects(objects);
        return 0;
    }
    ExitOnFailure(objects->discMaster->SetActiveDiscRecorder(objects->recorder));
    BSTR label = MakeLabelString();
    SetDiscProperties(objects->recorder, objects->joliet, label);
    if (Options.verify) RequestVerification(objects->discMaster);
    StageAndRecord(objects);
    ExitOnFailure(objects->discMaster->Close());
    SetConsoleCtrlHandler(ConsoleCtrlHandler, FALSE);
    SysFreeString(label);
    ReleaseRunObjects(objects);
    CoUninitialize();
    return RunState.addFailed ? 1 : 0;
}
