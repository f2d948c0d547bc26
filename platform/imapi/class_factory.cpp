/*
 * Provides one static class factory, which makes a new disc master for each CreateInstance call.
 * The factory's reference count is only a number: Release lowers it and frees nothing, since the
 * object is in static storage.
 */
#include "platform/imapi/class_factory.h"

#include <windows.h>

#include "platform/imapi/disc_master.h"

CDiscMasterFactory* CDiscMasterFactory::Instance() {
    static CDiscMasterFactory factory;
    return &factory;
}

HRESULT CDiscMasterFactory::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        // Under COM rules, a pointer handed out carries a reference that the caller must release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CDiscMasterFactory::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG CDiscMasterFactory::Release() { return static_cast<ULONG>(InterlockedDecrement(&references_)); }

HRESULT CDiscMasterFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // An object made here cannot become part of an outer one, so a request for aggregation is
    // refused before anything is created.
    if (outer) return CLASS_E_NOAGGREGATION;
    CDiscMaster* master = CDiscMaster::Create();
    HRESULT hr = master->QueryInterface(iid, object);
    // Gives up this function's own reference whether or not the query succeeded; on success the
    // caller keeps the one QueryInterface added.
    master->Release();
    return hr;
}
