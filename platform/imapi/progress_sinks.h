// The progress sinks advised on a disc master: each holds a reference until unadvised.
#pragma once

#include <utility>
#include <vector>

#include <imapi.h>

#include "platform/disc_verification.h"

class ProgressSinks {
public:
    ProgressSinks() = default;
    ~ProgressSinks();
    ProgressSinks(const ProgressSinks&) = delete;
    ProgressSinks& operator=(const ProgressSinks&) = delete;

    HRESULT Advise(IDiscMasterProgressEvents* sink, UINT_PTR* cookie);
    HRESULT Unadvise(UINT_PTR cookie);
    void UnadviseAll();

    // True when any sink asks to cancel.
    bool CancelRequested();
    void AddProgress(LONG completed, LONG total);
    void BlockProgress(LONG completed, LONG total);
    void PreparingBurn(LONG seconds);
    void ClosingDisc(LONG seconds);
    void BurnComplete(HRESULT status);
    // Told only to sinks that answer IDiscVerificationEvents.
    void VerifyStarting();
    void VerifyProgress(LONG completed, LONG total);
    void VerifyComplete(HRESULT status, const DISC_VERIFICATION_SUMMARY& summary);

private:
    // A copy with references, so that a sink unadvising itself from a callback stays valid.
    std::vector<IDiscMasterProgressEvents*> Snapshot();
    template <typename Call>
    void Notify(Call call);
    template <typename Call>
    void NotifyVerification(Call call);

    std::vector<std::pair<UINT_PTR, IDiscMasterProgressEvents*>> sinks_;
    UINT_PTR nextCookie_ = 1;
};
