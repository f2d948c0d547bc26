/*
 * Keeps a list of advised sinks under cookies and passes each progress event to them in the order
 * they were advised. Every event goes through Notify, which calls the sinks of a snapshot, so
 * callbacks may advise or unadvise without disturbing the loop. Verification events take one more
 * step and reach only sinks that offer the second interface. The results of the notification calls
 * are ignored, so a failing sink does not keep the others from being told.
 */
#include "platform/imapi/progress_sinks.h"

ProgressSinks::~ProgressSinks() { UnadviseAll(); }

HRESULT ProgressSinks::Advise(IDiscMasterProgressEvents* sink, UINT_PTR* cookie) {
    if (!sink || !cookie) return E_POINTER;
    sink->AddRef();
    *cookie = nextCookie_++;
    // Cookies count up from 1, and a sink advised twice has two entries, two references and two
    // calls per event.
    sinks_.emplace_back(*cookie, sink);
    return S_OK;
}

HRESULT ProgressSinks::Unadvise(UINT_PTR cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->first != cookie) continue;
        IDiscMasterProgressEvents* sink = it->second;
        // The entry goes before the reference does: Release may run the sink's destructor, and
        // code there that comes back to this object must find the list already consistent.
        sinks_.erase(it);
        sink->Release();
        return S_OK;
    }
    return E_INVALIDARG;
}

void ProgressSinks::UnadviseAll() {
    std::vector<std::pair<UINT_PTR, IDiscMasterProgressEvents*>> sinks;
    // Emptied first for the same reason as in Unadvise; a Release that calls back in cannot
    // disturb the loop over the local list.
    sinks.swap(sinks_);
    for (auto& entry : sinks) entry.second->Release();
}

std::vector<IDiscMasterProgressEvents*> ProgressSinks::Snapshot() {
    std::vector<IDiscMasterProgressEvents*> copy;
    for (auto& entry : sinks_) {
        entry.second->AddRef();
        copy.push_back(entry.second);
    }
    return copy;
}

// A sink unadvised by an earlier callback of the same round is still called, and one advised
// during the round waits for the next event. Each snapshot reference is dropped right after its
// call.
template <typename Call>
void ProgressSinks::Notify(Call call) {
    for (IDiscMasterProgressEvents* sink : Snapshot()) {
        call(sink);
        sink->Release();
    }
}

template <typename Call>
void ProgressSinks::NotifyVerification(Call call) {
    Notify([&call](IDiscMasterProgressEvents* sink) {
        IDiscVerificationEvents* events = nullptr;
        if (FAILED(sink->QueryInterface(IID_IDiscVerificationEvents, reinterpret_cast<void**>(&events))) || !events)
            return;
        call(events);
        events->Release();
    });
}

bool ProgressSinks::CancelRequested() {
    bool cancel = false;
    // Every sink is asked even after one has said yes; a failed query counts as no.
    Notify([&cancel](IDiscMasterProgressEvents* sink) {
        boolean answer = 0;
        if (SUCCEEDED(sink->QueryCancel(&answer)) && answer) cancel = true;
    });
    return cancel;
}

void ProgressSinks::AddProgress(LONG completed, LONG total) {
    Notify([=](IDiscMasterProgressEvents* sink) { sink->NotifyAddProgress(completed, total); });
}

void ProgressSinks::BlockProgress(LONG completed, LONG total) {
    Notify([=](IDiscMasterProgressEvents* sink) { sink->NotifyBlockProgress(completed, total); });
}

void ProgressSinks::PreparingBurn(LONG seconds) {
    Notify([=](IDiscMasterProgressEvents* sink) { sink->NotifyPreparingBurn(seconds); });
}

void ProgressSinks::ClosingDisc(LONG seconds) {
    Notify([=](IDiscMasterProgressEvents* sink) { sink->NotifyClosingDisc(seconds); });
}

void ProgressSinks::BurnComplete(HRESULT status) {
    Notify([=](IDiscMasterProgressEvents* sink) { sink->NotifyBurnComplete(status); });
}

void ProgressSinks::VerifyStarting() {
    NotifyVerification([](IDiscVerificationEvents* sink) { sink->NotifyVerifyStarting(); });
}

void ProgressSinks::VerifyProgress(LONG completed, LONG total) {
    NotifyVerification([=](IDiscVerificationEvents* sink) { sink->NotifyVerifyProgress(completed, total); });
}

void ProgressSinks::VerifyComplete(HRESULT status, const DISC_VERIFICATION_SUMMARY& summary) {
    NotifyVerification([&](IDiscVerificationEvents* sink) { sink->NotifyVerifyComplete(status, &summary); });
}
