/*
 * Wraps single values in a PROPVARIANT and moves them in and out of a property bag by name. The
 * typed writers each set one variant type and go through WriteNamedValue; reading goes through
 * ReadNamedValue, after which IntegerOf accepts whatever integer type the program stored.
 * CreateFilledBag builds a whole bag from a caller's function that uses these writers.
 */
#include "platform/imapi/com/property_values.h"

#include "platform/property_storage.h"

namespace {

PROPSPEC NamedSpec(const OLECHAR* name) {
    PROPSPEC spec;
    spec.ulKind = PRSPEC_LPWSTR;
    // PROPSPEC declares its string non-const, hence the cast. The spec only borrows the pointer,
    // so the name must outlive it.
    spec.lpwstr = const_cast<LPOLESTR>(name);
    return spec;
}

// The first id the bag may give a name it does not know yet.
constexpr PROPID kFirstNewId = 2;

}  // namespace

HRESULT WriteNamedValue(IPropertyStorage* bag, const OLECHAR* name, const PROPVARIANT& value) {
    PROPSPEC spec = NamedSpec(name);
    return bag->WriteMultiple(1, &spec, &value, kFirstNewId);
}

HRESULT ReadNamedValue(IPropertyStorage* bag, const OLECHAR* name, PROPVARIANT* value) {
    PROPSPEC spec = NamedSpec(name);
    // Initialised first, so the value starts as VT_EMPTY before the bag is asked.
    PropVariantInit(value);
    return bag->ReadMultiple(1, &spec, value);
}

HRESULT WriteLong(IPropertyStorage* bag, const OLECHAR* name, LONG value) {
    PROPVARIANT variant;
    PropVariantInit(&variant);
    variant.vt = VT_I4;
    variant.lVal = value;
    return WriteNamedValue(bag, name, variant);
}

HRESULT WriteByte(IPropertyStorage* bag, const OLECHAR* name, BYTE value) {
    PROPVARIANT variant;
    PropVariantInit(&variant);
    variant.vt = VT_UI1;
    variant.bVal = value;
    return WriteNamedValue(bag, name, variant);
}

HRESULT WriteBool(IPropertyStorage* bag, const OLECHAR* name, bool value) {
    PROPVARIANT variant;
    PropVariantInit(&variant);
    variant.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the bool cannot be stored as it is.
    variant.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return WriteNamedValue(bag, name, variant);
}

HRESULT WriteText(IPropertyStorage* bag, const OLECHAR* name, const std::u16string& value) {
    PROPVARIANT variant;
    PropVariantInit(&variant);
    variant.vt = VT_BSTR;
    variant.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    // An empty text still yields a non-null BSTR, so null here means that memory ran out.
    if (!variant.bstrVal) return E_OUTOFMEMORY;
    HRESULT hr = WriteNamedValue(bag, name, variant);
    // The variant is not cleared as a whole, so the string is freed here whether or not the write
    // succeeded.
    SysFreeString(variant.bstrVal);
    return hr;
}

HRESULT WriteStream(IPropertyStorage* bag, const OLECHAR* name, IStream* value) {
    PROPVARIANT variant;
    PropVariantInit(&variant);
    variant.vt = VT_STREAM;
    // No reference is added or released here; the caller keeps its own.
    variant.pStream = value;
    return WriteNamedValue(bag, name, variant);
}

HRESULT CreateFilledBag(const std::function<HRESULT(IPropertyStorage*)>& fill, IPropertyStorage** bag) {
    if (!bag) return E_POINTER;
    *bag = nullptr;
    IPropertyStorage* created = nullptr;
    HRESULT hr = CreateMemoryPropertyStorage(&created);
    if (FAILED(hr)) return hr;
    hr = fill(created);
    if (FAILED(hr)) {
        // The only reference is dropped, and the caller's pointer stays null. On success that
        // reference passes to the caller instead.
        created->Release();
        return hr;
    }
    *bag = created;
    return S_OK;
}

bool IntegerOf(const PROPVARIANT& value, long long* number) {
    switch (value.vt) {
        case VT_I1: *number = value.cVal; return true;
        case VT_UI1: *number = value.bVal; return true;
        case VT_I2: *number = value.iVal; return true;
        case VT_UI2: *number = value.uiVal; return true;
        case VT_I4: case VT_INT: *number = value.lVal; return true;
        case VT_UI4: case VT_UINT: *number = value.ulVal; return true;
        case VT_I8: *number = value.hVal.QuadPart; return true;
        case VT_UI8: *number = static_cast<long long>(value.uhVal.QuadPart); return true;
        // Any non-zero boolean becomes 1, so VARIANT_TRUE does not come out as -1.
        case VT_BOOL: *number = value.boolVal ? 1 : 0; return true;
        default: return false;
    }
}
