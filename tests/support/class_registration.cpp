/*
 * Puts a counting factory into the COM registry and passes creation requests on to the maker
 * function it was given.
 */
#include "support/class_registration.h"

#include <windows.h>

#include <atomic>

#include <platform/com_object.h>

struct ClassRegistration::Factory final : ComObject<ComInterface<IClassFactory, IID_IClassFactory>> {
    explicit Factory(Maker maker) : maker(std::move(maker)) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        // Counted first, so refused aggregation requests count too.
        ++calls;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return maker(iid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    Maker maker;
    std::atomic<int> calls{0};
};

ClassRegistration::ClassRegistration(REFCLSID clsid, Maker maker, DWORD context)
    : factory_(new Factory(std::move(maker))) {
    // This reference is the registration's own: it keeps the factory alive for created() until the
    // destructor, which revokes first and releases last.
    factory_->AddRef();
    CoRegisterClassObject(clsid, factory_, context, REGCLS_MULTIPLEUSE, &cookie_);
}

ClassRegistration::~ClassRegistration() {
    CoRevokeClassObject(cookie_);
    factory_->Release();
}

int ClassRegistration::created() const { return factory_->calls; }
