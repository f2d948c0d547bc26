/*
 * Hands out one static factory, which gives each new disc master ListRecorderDevices as its source
 * of recorders.
 */
#include "platform/imapi/com/class_factory.h"

#include <windows.h>

#include "platform/imapi/com/disc_master.h"

CDiscMasterFactory* CDiscMasterFactory::Instance() {
    static CDiscMasterFactory factory;
    return &factory;
}

HRESULT CDiscMasterFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    CDiscMaster* master = CDiscMaster::Create(ListRecorderDevices);
    HRESULT hr = master->QueryInterface(iid, object);
    // The count goes 1, 2, 1 on success, leaving the caller as sole owner; after a failed query it
    // drops from 1 to 0.
    master->Release();
    return hr;
}
