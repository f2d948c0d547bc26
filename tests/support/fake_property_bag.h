// A recording property bag and a recording stream, as the disc-mastering objects hand them out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <objbase.h>

#include "support/fake_object.h"

// A stream that keeps every byte written to it (in this process) and logs each Seek and Write.
class FakeStream : public FakeComObject<ComInterface<IStream, IID_IStream, IID_ISequentialStream>> {
public:
    using FakeComObject::FakeComObject;

    std::vector<unsigned char> bytes;  // the stream's contents
    ULONGLONG position = 0;

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT SetSize(ULARGE_INTEGER newSize) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD flags) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* stat, DWORD flags) override { return E_NOTIMPL; }
    HRESULT Clone(IStream** clone) override { return E_NOTIMPL; }
};

// A bag of named values. Reads hand out copies (strings duplicated, interfaces with a reference
// added); writes are logged as "<name>.WriteMultiple(Name=TYPE:value,...;first=<id>)" and kept.
class FakePropertyBag : public FakeComObject<ComInterface<IPropertyStorage, IID_IPropertyStorage>> {
public:
    using FakeComObject::FakeComObject;
    ~FakePropertyBag() override;

    // Puts a value into the bag (copied) without logging it: the state the bag starts in.
    void Preset(const std::u16string& name, const PROPVARIANT& value);
    // The value now held under name (VT_EMPTY when none); owned by the bag.
    const PROPVARIANT& Value(const std::u16string& name) const;

    HRESULT ReadMultiple(ULONG count, const PROPSPEC specs[], PROPVARIANT values[]) override;
    HRESULT WriteMultiple(ULONG count, const PROPSPEC specs[], const PROPVARIANT values[],
                          PROPID firstNewId) override;
    HRESULT DeleteMultiple(ULONG, const PROPSPEC[]) override { return E_NOTIMPL; }
    HRESULT ReadPropertyNames(ULONG, const PROPID[], LPOLESTR[]) override { return E_NOTIMPL; }
    HRESULT WritePropertyNames(ULONG, const PROPID[], const LPOLESTR[]) override { return E_NOTIMPL; }
    HRESULT DeletePropertyNames(ULONG, const PROPID[]) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT Enum(IEnumSTATPROPSTG**) override { return E_NOTIMPL; }
    HRESULT SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) override { return E_NOTIMPL; }
    HRESULT SetClass(REFCLSID) override { return E_NOTIMPL; }
    HRESULT Stat(STATPROPSETSTG*) override { return E_NOTIMPL; }

private:
    std::map<std::u16string, PROPVARIANT> values_;
};

// A copy of a value that owns what it points to (the fakes do not rely on the platform's copy).
PROPVARIANT CopyFakeValue(const PROPVARIANT& value);
void ClearFakeValue(PROPVARIANT* value);
