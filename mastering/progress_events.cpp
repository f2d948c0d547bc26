// The progress sink that disc mastering calls while it stages and burns, and the Ctrl-C handler
// that turns a key press into a cancel request for it.
#include "mastering/progress_events.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "records/options.h"
#include "records/run_state.h"

namespace {

// Redraws the progress line in place: back over the old text, then the new one, in one print call
// so that the Ctrl-C message of the other thread cannot split it. The percentage is formed in 64
// bits, so no count overflows it and nothing is clamped. A total of 0 has no percentage: the line
// is left as it stands.
void RedrawProgress(const char* format, LONG completed, LONG total) {
    if (!Options.verbose || total == 0) return;
    long long percent = static_cast<int64_t>(completed) * 100 / total;
    std::string output(strlen(progressText), '\b');
    snprintf(progressText, sizeof progressText, format, percent);
    output += progressText;
    ConsolePrintf("%s", output.c_str());
}

const char* Plural(ULONGLONG count) { return count == 1 ? "" : "s"; }

void PrintCompletion(HRESULT status) { ConsolePrintf("Done. Status: %08x\n", static_cast<unsigned>(status)); }

}  // namespace

BOOL ConsoleCtrlHandler(DWORD controlType) {
    if (controlType != CTRL_C_EVENT && controlType != CTRL_BREAK_EVENT) return FALSE;
    ConsolePrintf("\n\nCtrl-C detected. Cancelling current operation\n\n");
    RunState.cancelRequested.store(true);
    return TRUE;
}

HRESULT CProgressEvents::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDiscMasterProgressEvents)) {
        *object = static_cast<IDiscMasterProgressEvents*>(this);
        AddRef();
        return S_OK;
    }
    if (IsEqualIID(iid, IID_IDiscVerificationEvents)) {
        *object = static_cast<IDiscVerificationEvents*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CProgressEvents::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }

ULONG CProgressEvents::Release() {
    LONG count = InterlockedDecrement(&refCount_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// All bits set for "cancel", as the platform's boolean TRUE is read by the disc master.
HRESULT CProgressEvents::QueryCancel(boolean* cancel) {
    if (cancel == nullptr) return E_POINTER;
    *cancel = RunState.cancelRequested.load() ? 0xFF : 0;
    return S_OK;
}

HRESULT CProgressEvents::NotifyPnPActivity() { return S_OK; }

HRESULT CProgressEvents::NotifyAddProgress(LONG completed, LONG total) {
    RedrawProgress("Adding: %lld%% done", completed, total);
    return S_OK;
}

HRESULT CProgressEvents::NotifyBlockProgress(LONG completed, LONG total) {
    RedrawProgress("Burning: %lld%% done", completed, total);
    return S_OK;
}

HRESULT CProgressEvents::NotifyTrackProgress(LONG currentTrack, LONG totalTracks) {
    if (Options.verbose && totalTracks > 1)
        ConsolePrintf("Track: %d out of %d\n", static_cast<int>(currentTrack), static_cast<int>(totalTracks));
    return S_OK;
}

HRESULT CProgressEvents::NotifyPreparingBurn(LONG estimatedSeconds) {
    if (Options.verbose)
        ConsolePrintf("Preparing to burn. Estimated time to prepare: %d sec.\n", static_cast<int>(estimatedSeconds));
    return S_OK;
}

HRESULT CProgressEvents::NotifyClosingDisc(LONG estimatedSeconds) {
    ConsolePrintf("Closing disc. Estimated time: %d sec\n", static_cast<int>(estimatedSeconds));
    return S_OK;
}

HRESULT CProgressEvents::NotifyBurnComplete(HRESULT status) {
    PrintCompletion(status);
    return S_OK;
}

HRESULT CProgressEvents::NotifyEraseComplete(HRESULT status) {
    PrintCompletion(status);
    return S_OK;
}

// The verification is announced always, like the recording; its percentage only with -v.
HRESULT CProgressEvents::NotifyVerifyStarting() {
    progressText[0] = '\0';
    ConsolePrintf("Verifying disk...\n");
    return S_OK;
}

HRESULT CProgressEvents::NotifyVerifyProgress(LONG completed, LONG total) {
    RedrawProgress("Verifying: %lld%% done", completed, total);
    return S_OK;
}

// One line says what was compared, or how many differences were found (each is named on standard
// error). A cancel says nothing here: the cancel message follows.
HRESULT CProgressEvents::NotifyVerifyComplete(HRESULT status, const DISC_VERIFICATION_SUMMARY* summary) {
    if (summary == nullptr) return E_POINTER;
    if (progressText[0] != '\0') ConsolePrintf("\n");
    progressText[0] = '\0';
    if (status == S_OK) {
        ConsolePrintf("Verified %lu file%s (%llu bytes) in %lu folder%s%s: the disc holds what was staged\n",
                      static_cast<unsigned long>(summary->files), Plural(summary->files),
                      static_cast<unsigned long long>(summary->bytes), static_cast<unsigned long>(summary->folders),
                      Plural(summary->folders),
                      summary->bootImage ? ", the volume label and the boot image" : " and the volume label");
    } else if (status != IMAPI_E_USERABORT) {
        ConsolePrintf("Verification found %lu difference%s between the disc and the staged files\n",
                      static_cast<unsigned long>(summary->differences), Plural(summary->differences));
    }
    return S_OK;
}
