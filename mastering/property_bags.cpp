// Changing one named property: read the bag, write the value into it by name, hand the bag back.
#include <objbase.h>

#include "mastering/disc_properties.h"

namespace {

// Properties that a bag does not know yet get ids from 2 on (0 and 1 are reserved).
constexpr PROPID kFirstNewPropertyId = 2;

HRESULT WriteNamedValue(IPropertyStorage* bag, LPCWSTR name, const PROPVARIANT& value) {
    PROPSPEC spec = {};
    spec.ulKind = PRSPEC_LPWSTR;
    spec.lpwstr = const_cast<LPOLESTR>(name);
    return bag->WriteMultiple(1, &spec, &value, kFirstNewPropertyId);
}

// A server that reports success without a bag would otherwise have us call through a null pointer.
HRESULT CheckBag(HRESULT read, const IPropertyStorage* bag) {
    return SUCCEEDED(read) && bag == nullptr ? E_POINTER : read;
}

// The owner's bag is a copy: it is read, changed and handed back whole, and our reference goes in
// every case.
template <typename Owner>
HRESULT ChangeBag(Owner* owner, HRESULT (Owner::*read)(IPropertyStorage**),
                  HRESULT (Owner::*handBack)(IPropertyStorage*), LPCWSTR name, const PROPVARIANT& value) {
    IPropertyStorage* bag = nullptr;
    HRESULT result = (owner->*read)(&bag);
    result = CheckBag(result, bag);
    if (SUCCEEDED(result)) result = WriteNamedValue(bag, name, value);
    if (SUCCEEDED(result)) result = (owner->*handBack)(bag);
    if (bag) bag->Release();
    return result;
}

}  // namespace

HRESULT SetRecorderProperty(IDiscRecorder* recorder, LPCWSTR name, PROPVARIANT value) {
    return ChangeBag(recorder, &IDiscRecorder::GetRecorderProperties, &IDiscRecorder::SetRecorderProperties, name,
                     value);
}

HRESULT SetJolietProperty(IJolietDiscMaster* joliet, LPCWSTR name, PROPVARIANT value) {
    return ChangeBag(joliet, &IJolietDiscMaster::GetJolietProperties, &IJolietDiscMaster::SetJolietProperties, name,
                     value);
}
