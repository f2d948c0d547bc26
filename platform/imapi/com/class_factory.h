// The class factory registered for CLSID_MSDiscMasterObj.
#pragma once

#include <objbase.h>

#include "platform/com_object.h"

// One factory serves the whole process, as a COM server's class objects do. It lives in static
// storage, so the class registry's reference never owns it: nothing is left to free at exit,
// whether or not the registration is ever revoked.
class CDiscMasterFactory : public ComObject<ComInterface<IClassFactory, IID_IClassFactory>> {
public:
    static CDiscMasterFactory* Instance();

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    CDiscMasterFactory() : ComObject(1) {}  // the process's own reference
    ~CDiscMasterFactory() override = default;

    // The counts are kept for callers that look at them; reaching zero frees nothing.
    void Released(LONG) override {}
};
