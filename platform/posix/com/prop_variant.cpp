// PROPVARIANT ownership: a variant owns its BSTR, its task-memory strings and one reference to its
// interface. Clearing frees them; copying duplicates them, so the copy and the original are freed
// independently. Types the platform does not know are refused rather than copied or freed blindly.
#include <objbase.h>

#include <cstring>

namespace {

constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008u);

bool IsPlainValue(VARTYPE type) {
    switch (type) {
        case VT_EMPTY: case VT_NULL: case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4:
        case VT_UI4: case VT_INT: case VT_UINT: case VT_I8: case VT_UI8: case VT_BOOL:
            return true;
        default:
            return false;
    }
}

bool IsInterface(VARTYPE type) { return type == VT_UNKNOWN || type == VT_STREAM || type == VT_STORAGE; }

bool IsKnownType(VARTYPE type) {
    return IsPlainValue(type) || IsInterface(type) || type == VT_BSTR || type == VT_LPSTR || type == VT_LPWSTR;
}

template <typename Char>
Char* DuplicateToTaskMemory(const Char* text) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    auto* copy = static_cast<Char*>(CoTaskMemAlloc((length + 1) * sizeof(Char)));
    if (copy != nullptr) memcpy(copy, text, (length + 1) * sizeof(Char));
    return copy;
}

// Duplicates what the variant points to in place; false when memory ran out (nothing then owned).
bool DuplicateOwnedPart(PROPVARIANT* value) {
    switch (value->vt) {
        case VT_BSTR:
            if (value->bstrVal == nullptr) return true;
            value->bstrVal = SysAllocStringLen(value->bstrVal, SysStringLen(value->bstrVal));
            return value->bstrVal != nullptr;
        case VT_LPSTR:
            if (value->pszVal == nullptr) return true;
            value->pszVal = DuplicateToTaskMemory(value->pszVal);
            return value->pszVal != nullptr;
        case VT_LPWSTR:
            if (value->pwszVal == nullptr) return true;
            value->pwszVal = DuplicateToTaskMemory(value->pwszVal);
            return value->pwszVal != nullptr;
        default:
            if (IsInterface(value->vt) && value->punkVal != nullptr) value->punkVal->AddRef();
            return true;
    }
}

}  // namespace

void PropVariantInit(PROPVARIANT* value) { memset(value, 0, sizeof *value); }

HRESULT PropVariantClear(PROPVARIANT* value) {
    if (value == nullptr) return S_OK;
    if (!IsKnownType(value->vt)) return DISP_E_BADVARTYPE;
    if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
    if (value->vt == VT_LPSTR) CoTaskMemFree(value->pszVal);
    if (value->vt == VT_LPWSTR) CoTaskMemFree(value->pwszVal);
    if (IsInterface(value->vt) && value->punkVal != nullptr) value->punkVal->Release();
    PropVariantInit(value);
    return S_OK;
}

HRESULT PropVariantCopy(PROPVARIANT* destination, const PROPVARIANT* source) {
    if (destination == nullptr || source == nullptr) return E_INVALIDARG;
    if (!IsKnownType(source->vt)) return DISP_E_BADVARTYPE;
    PROPVARIANT copy = *source;  // via a local: the destination may be the source
    if (!DuplicateOwnedPart(&copy)) {
        PropVariantInit(destination);
        return E_OUTOFMEMORY;
    }
    *destination = copy;
    return S_OK;
}

HRESULT FreePropVariantArray(ULONG count, PROPVARIANT* values) {
    if (values == nullptr && count > 0) return E_INVALIDARG;
    HRESULT result = S_OK;
    for (ULONG i = 0; i < count; ++i) {
        HRESULT hr = PropVariantClear(&values[i]);
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
}
