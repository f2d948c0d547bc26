// The class registry: CoRegisterClassObject puts a class object (a factory) under a CLSID, and
// CoCreateInstance asks the most recent registration whose class context matches to make an
// instance. Registrations stack, so a test may register a fake over a real class and revoke it to
// bring the real one back. The registry holds one reference to each class object; calls into a class
// object are made outside the registry's lock, since a factory may itself create objects.
#include <objbase.h>

#include <mutex>
#include <vector>

namespace {

constexpr HRESULT CO_E_OBJNOTREG = MakeHResult(0x800401FBu);

struct Registration {
    DWORD cookie;
    CLSID clsid;
    IUnknown* classObject;
    DWORD context;
    bool singleUse;
};

struct ClassRegistry {
    std::mutex mutex;
    std::vector<Registration> registrations;  // oldest first
    DWORD lastCookie = 0;
};

ClassRegistry& TheRegistry() {
    static ClassRegistry registry;
    return registry;
}

// The class object of the newest matching registration with a reference added, or null. A single-use
// registration is withdrawn once it has been handed out, and its reference passes to the caller.
IUnknown* TakeClassObject(REFCLSID clsid, DWORD context) {
    ClassRegistry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (auto entry = registry.registrations.rbegin(); entry != registry.registrations.rend(); ++entry) {
        if (!IsEqualCLSID(entry->clsid, clsid) || (entry->context & context) == 0) continue;
        IUnknown* classObject = entry->classObject;
        if (entry->singleUse)
            registry.registrations.erase(std::next(entry).base());
        else
            classObject->AddRef();
        return classObject;
    }
    return nullptr;
}

HRESULT CreateFromClassObject(IUnknown* classObject, REFIID iid, void** object) {
    IClassFactory* factory = nullptr;
    HRESULT hr = classObject->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || factory == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    if (FAILED(hr)) *object = nullptr;
    return hr;
}

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags, LPDWORD cookie) {
    if (classObject == nullptr || cookie == nullptr) return E_INVALIDARG;
    if ((context & CLSCTX_ALL) == 0) return E_INVALIDARG;
    classObject->AddRef();
    ClassRegistry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    *cookie = ++registry.lastCookie;
    registry.registrations.push_back({*cookie, clsid, classObject, context, flags == REGCLS_SINGLEUSE});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    IUnknown* revoked = nullptr;
    {
        ClassRegistry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        for (auto entry = registry.registrations.begin(); entry != registry.registrations.end(); ++entry) {
            if (entry->cookie != cookie) continue;
            revoked = entry->classObject;
            registry.registrations.erase(entry);
            break;
        }
    }
    if (revoked == nullptr) return CO_E_OBJNOTREG;
    revoked->Release();
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    IUnknown* classObject = TakeClassObject(clsid, context);
    if (classObject == nullptr) return REGDB_E_CLASSNOTREG;
    HRESULT hr = CreateFromClassObject(classObject, iid, object);
    classObject->Release();
    return hr;
}
