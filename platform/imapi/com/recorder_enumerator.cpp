/*
 * Walks a fixed list of recorders for a program, handing out a reference with each one. The list
 * owns one reference per recorder until the enumerator is destroyed, and the position never passes
 * its end.
 */
#include "platform/imapi/com/recorder_enumerator.h"

#include <windows.h>

CEnumDiscRecorders* CEnumDiscRecorders::Create(std::vector<CDiscRecorder*> recorders) {
    CEnumDiscRecorders* enumerator = new CEnumDiscRecorders(std::move(recorders));
    enumerator->AddRef();
    return enumerator;
}

CEnumDiscRecorders::~CEnumDiscRecorders() {
    for (CDiscRecorder* recorder : recorders_) recorder->Release();
}

HRESULT CEnumDiscRecorders::Next(ULONG count, IDiscRecorder** recorders, ULONG* fetched) {
    if (!recorders) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG delivered = 0;
    while (delivered < count && position_ < recorders_.size()) {
        CDiscRecorder* recorder = recorders_[position_++];
        recorder->AddRef();
        recorders[delivered++] = recorder;
    }
    if (fetched) *fetched = delivered;
    // With one recorder left, asking for five delivers one and returns S_FALSE; asking for zero
    // returns S_OK.
    return delivered == count ? S_OK : S_FALSE;
}

HRESULT CEnumDiscRecorders::Skip(ULONG count) {
    size_t left = recorders_.size() - position_;
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
}

HRESULT CEnumDiscRecorders::Reset() {
    position_ = 0;
    return S_OK;
}

HRESULT CEnumDiscRecorders::Clone(IEnumDiscRecorders** clone) {
    if (!clone) return E_POINTER;
    // Create takes over one reference of each recorder, so the copy needs its own before both
    // lists release them.
    for (CDiscRecorder* recorder : recorders_) recorder->AddRef();
    CEnumDiscRecorders* copy = Create(recorders_);
    copy->position_ = position_;
    *clone = copy;
    return S_OK;
}
