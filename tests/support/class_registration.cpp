#include "support/class_registration.h"

#include <windows.h>

#include <atomic>

struct ClassRegistration::Factory final : IClassFactory {
    explicit Factory(Maker maker) : maker(std::move(maker)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    ULONG Release() override {
        LONG count = InterlockedDecrement(&references);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        ++calls;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return maker(iid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    Maker maker;
    LONG references = 0;
    std::atomic<int> calls{0};
};

ClassRegistration::ClassRegistration(REFCLSID clsid, Maker maker, DWORD context)
    : factory_(new Factory(std::move(maker))) {
    factory_->AddRef();
    CoRegisterClassObject(clsid, factory_, context, REGCLS_MULTIPLEUSE, &cookie_);
}

ClassRegistration::~ClassRegistration() {
    CoRevokeClassObject(cookie_);
    factory_->Release();
}

int ClassRegistration::created() const { return factory_->calls; }
