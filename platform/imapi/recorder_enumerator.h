// IEnumDiscRecorders over the recorder objects made for one EnumDiscRecorders call.
#pragma once

#include <vector>

#include <imapi.h>

#include "platform/imapi/disc_recorder.h"

class CEnumDiscRecorders : public IEnumDiscRecorders {
public:
    // A new enumerator with one reference; it takes over one reference of each recorder.
    static CEnumDiscRecorders* Create(std::vector<CDiscRecorder*> recorders);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Next(ULONG count, IDiscRecorder** recorders, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumDiscRecorders** clone) override;

private:
    explicit CEnumDiscRecorders(std::vector<CDiscRecorder*> recorders) : recorders_(std::move(recorders)) {}
    virtual ~CEnumDiscRecorders();

    LONG references_ = 0;
    std::vector<CDiscRecorder*> recorders_;
    size_t position_ = 0;
};
