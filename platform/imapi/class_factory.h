// The class factory registered for CLSID_MSDiscMasterObj.
#pragma once

#include <objbase.h>

class CDiscMasterFactory : public IClassFactory {
public:
    // A new factory with one reference.
    static CDiscMasterFactory* Create();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    CDiscMasterFactory() = default;
    virtual ~CDiscMasterFactory() = default;

    LONG references_ = 0;
};
