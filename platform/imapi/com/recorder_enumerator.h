// IEnumDiscRecorders over the recorder objects made for one EnumDiscRecorders call.
#pragma once

#include <vector>

#include <imapi.h>

#include "platform/com_object.h"
#include "platform/imapi/com/disc_recorder.h"

class CEnumDiscRecorders : public ComObject<ComInterface<IEnumDiscRecorders, IID_IEnumDiscRecorders>> {
public:
    // A new enumerator with one reference; it takes over one reference of each recorder.
    static CEnumDiscRecorders* Create(std::vector<CDiscRecorder*> recorders);

    HRESULT Next(ULONG count, IDiscRecorder** recorders, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumDiscRecorders** clone) override;

private:
    explicit CEnumDiscRecorders(std::vector<CDiscRecorder*> recorders) : recorders_(std::move(recorders)) {}
    virtual ~CEnumDiscRecorders();

    std::vector<CDiscRecorder*> recorders_;
    size_t position_ = 0;
};
