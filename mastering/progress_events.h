// The progress sink that prints staging and burning progress, and the Ctrl-C handler.
#pragma once

#include <imapi.h>
#include <windows.h>

#include "platform/disc_verification.h"
#include "records/progress_line.h"

BOOL ConsoleCtrlHandler(DWORD controlType);

// Also told how a verification after recording goes (-verify), through the engine's own interface.
class CProgressEvents : public IDiscMasterProgressEvents, public IDiscVerificationEvents {
public:
    CProgressEvents() = default;
    virtual ~CProgressEvents() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT QueryCancel(boolean* cancel) override;
    HRESULT NotifyPnPActivity() override;
    HRESULT NotifyAddProgress(LONG completed, LONG total) override;
    HRESULT NotifyBlockProgress(LONG completed, LONG total) override;
    HRESULT NotifyTrackProgress(LONG currentTrack, LONG totalTracks) override;
    HRESULT NotifyPreparingBurn(LONG estimatedSeconds) override;
    HRESULT NotifyClosingDisc(LONG estimatedSeconds) override;
    HRESULT NotifyBurnComplete(HRESULT status) override;
    HRESULT NotifyEraseComplete(HRESULT status) override;
    HRESULT NotifyVerifyStarting() override;
    HRESULT NotifyVerifyProgress(LONG completed, LONG total) override;
    HRESULT NotifyVerifyComplete(HRESULT status, const DISC_VERIFICATION_SUMMARY* summary) override;

private:
    LONG refCount_ = 0;
};
