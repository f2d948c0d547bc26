// An in-memory property bag. Properties are found by name or by id; names compare without regard to
// ASCII letter case, as property set names do, and keep the case they were first written with. A name
// written for the first time gets the lowest free id from the first id the writer names. Values are
// copied in and copied out, so the bag and its callers never share a string or a reference.
#include <objbase.h>
#include <windows.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com_object.h"
#include "platform/property_storage.h"

namespace {

constexpr PROPID kFirstUsableId = 2;           // 0 and 1 belong to the dictionary and the code page
constexpr PROPID kFirstReservedId = 0x80000000;  // ids from here on belong to the system

struct Property {
    PROPID id;
    std::u16string name;  // empty for a property known by id only
    PROPVARIANT value;
};

char16_t FoldAscii(char16_t unit) { return unit >= u'a' && unit <= u'z' ? unit - u'a' + u'A' : unit; }

bool SameName(const std::u16string& stored, const OLECHAR* name) {
    size_t i = 0;
    for (; i < stored.size(); ++i)
        if (name[i] == 0 || FoldAscii(stored[i]) != FoldAscii(name[i])) return false;
    return name[i] == 0;
}

// A PROPSPEC of a known kind; a name must be given and must not be empty.
HRESULT CheckSpec(const PROPSPEC& spec) {
    if (spec.ulKind == PRSPEC_LPWSTR) {
        if (spec.lpwstr == nullptr) return STG_E_INVALIDPOINTER;
        return spec.lpwstr[0] == 0 ? STG_E_INVALIDNAME : S_OK;
    }
    if (spec.ulKind == PRSPEC_PROPID) return S_OK;
    return STG_E_INVALIDPARAMETER;
}

HRESULT CheckSpecs(ULONG count, const PROPSPEC specs[]) {
    for (ULONG i = 0; i < count; ++i) {
        HRESULT hr = CheckSpec(specs[i]);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

bool IsWritableId(PROPID id) { return id >= kFirstUsableId && id < kFirstReservedId; }

class CMemoryPropertyStorage final : public ComObject<ComInterface<IPropertyStorage, IID_IPropertyStorage>> {
public:
    HRESULT ReadMultiple(ULONG count, const PROPSPEC specs[], PROPVARIANT values[]) override {
        if (count > 0 && (specs == nullptr || values == nullptr)) return STG_E_INVALIDPOINTER;
        HRESULT hr = CheckSpecs(count, specs);
        if (FAILED(hr)) return hr;
        std::lock_guard<std::mutex> lock(mutex_);
        bool anyFound = false;
        for (ULONG i = 0; i < count; ++i) {
            PropVariantInit(&values[i]);
            const Property* property = Find(specs[i]);
            if (property == nullptr) continue;
            hr = PropVariantCopy(&values[i], &property->value);
            if (FAILED(hr)) {
                FreePropVariantArray(i, values);
                return hr;
            }
            anyFound = true;
        }
        return anyFound ? S_OK : S_FALSE;
    }

    HRESULT WriteMultiple(ULONG count, const PROPSPEC specs[], const PROPVARIANT values[],
                          PROPID firstNewId) override {
        if (count > 0 && (specs == nullptr || values == nullptr)) return STG_E_INVALIDPOINTER;
        HRESULT hr = CheckSpecs(count, specs);
        if (FAILED(hr)) return hr;
        std::vector<PROPVARIANT> copies(count);
        hr = CopyValues(count, values, &copies);
        if (FAILED(hr)) return hr;
        std::lock_guard<std::mutex> lock(mutex_);
        // All checks come before the first change, so a refused write leaves the bag as it was.
        hr = CheckWritable(count, specs, firstNewId);
        if (FAILED(hr)) {
            FreePropVariantArray(count, copies.data());
            return hr;
        }
        for (ULONG i = 0; i < count; ++i) Store(specs[i], &copies[i], firstNewId);
        return S_OK;
    }

    HRESULT DeleteMultiple(ULONG count, const PROPSPEC specs[]) override {
        if (count > 0 && specs == nullptr) return STG_E_INVALIDPOINTER;
        HRESULT hr = CheckSpecs(count, specs);
        if (FAILED(hr)) return hr;
        std::lock_guard<std::mutex> lock(mutex_);
        for (ULONG i = 0; i < count; ++i) {
            Property* property = Find(specs[i]);
            if (property == nullptr) continue;
            PropVariantClear(&property->value);
            properties_.erase(properties_.begin() + (property - properties_.data()));
        }
        return S_OK;
    }

    HRESULT ReadPropertyNames(ULONG count, const PROPID ids[], LPOLESTR names[]) override {
        if (count > 0 && (ids == nullptr || names == nullptr)) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        bool anyFound = false;
        for (ULONG i = 0; i < count; ++i) {
            names[i] = nullptr;
            const Property* property = FindId(ids[i]);
            if (property == nullptr || property->name.empty()) continue;
            names[i] = DuplicateName(property->name);
            if (names[i] == nullptr) {
                for (ULONG j = 0; j < i; ++j) CoTaskMemFree(names[j]);
                return STG_E_INSUFFICIENTMEMORY;
            }
            anyFound = true;
        }
        return anyFound ? S_OK : S_FALSE;
    }

    HRESULT WritePropertyNames(ULONG, const PROPID[], const LPOLESTR[]) override { return E_NOTIMPL; }
    HRESULT DeletePropertyNames(ULONG, const PROPID[]) override { return E_NOTIMPL; }
    // The bag lives in memory and changes take effect at once: there is nothing to commit or revert.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT Enum(IEnumSTATPROPSTG** enumerator) override {
        if (enumerator != nullptr) *enumerator = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) override { return E_NOTIMPL; }
    HRESULT SetClass(REFCLSID) override { return E_NOTIMPL; }
    HRESULT Stat(STATPROPSETSTG*) override { return E_NOTIMPL; }

private:
    ~CMemoryPropertyStorage() override {
        for (Property& property : properties_) PropVariantClear(&property.value);
    }

    Property* Find(const PROPSPEC& spec) {
        if (spec.ulKind == PRSPEC_PROPID) return FindId(spec.propid);
        for (Property& property : properties_)
            if (!property.name.empty() && SameName(property.name, spec.lpwstr)) return &property;
        return nullptr;
    }

    Property* FindId(PROPID id) {
        for (Property& property : properties_)
            if (property.id == id) return &property;
        return nullptr;
    }

    static HRESULT CopyValues(ULONG count, const PROPVARIANT values[], std::vector<PROPVARIANT>* copies) {
        for (ULONG i = 0; i < count; ++i) {
            HRESULT hr = PropVariantCopy(&(*copies)[i], &values[i]);
            if (FAILED(hr)) {
                FreePropVariantArray(i, copies->data());
                return hr;
            }
        }
        return S_OK;
    }

    // New ids are taken from firstNewId on, so it must leave room in the usable range; ids named
    // directly must lie in that range too.
    HRESULT CheckWritable(ULONG count, const PROPSPEC specs[], PROPID firstNewId) {
        for (ULONG i = 0; i < count; ++i) {
            if (specs[i].ulKind == PRSPEC_PROPID && !IsWritableId(specs[i].propid)) return STG_E_INVALIDPARAMETER;
            if (specs[i].ulKind == PRSPEC_LPWSTR && Find(specs[i]) == nullptr && !IsWritableId(firstNewId))
                return STG_E_INVALIDPARAMETER;
        }
        return S_OK;
    }

    // Takes over the value (already a copy of the caller's).
    void Store(const PROPSPEC& spec, PROPVARIANT* value, PROPID firstNewId) {
        Property* property = Find(spec);
        if (property != nullptr) {
            PropVariantClear(&property->value);
            property->value = *value;
            return;
        }
        if (spec.ulKind == PRSPEC_PROPID) {
            properties_.push_back({spec.propid, std::u16string(), *value});
            return;
        }
        properties_.push_back({FreeIdFrom(firstNewId), std::u16string(spec.lpwstr), *value});
    }

    PROPID FreeIdFrom(PROPID first) {
        PROPID id = first;
        while (FindId(id) != nullptr) ++id;
        return id;
    }

    static LPOLESTR DuplicateName(const std::u16string& name) {
        size_t bytes = (name.size() + 1) * sizeof(OLECHAR);
        auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (copy != nullptr) memcpy(copy, name.c_str(), bytes);
        return copy;
    }

    std::mutex mutex_;
    std::vector<Property> properties_;
};

}  // namespace

HRESULT CreateMemoryPropertyStorage(IPropertyStorage** storage) {
    if (storage == nullptr) return E_POINTER;
    auto* bag = new CMemoryPropertyStorage();
    return bag->QueryInterface(IID_IPropertyStorage, reinterpret_cast<void**>(storage));
}
