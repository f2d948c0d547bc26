// An IStorage whose every storage operation answers E_NOTIMPL, for fakes that need only a few of them.
// ComBase is the ComObject that provides the storage's IUnknown.
#pragma once

#include <objbase.h>

// Gives a derived fake a body for each storage method, so that it can be instantiated after
// overriding just the ones it needs. ComBase must bring in the IStorage methods as virtual
// functions, or the override markers here do not compile; its constructors are inherited.
template <typename ComBase>
struct StubStorage : ComBase {
    using ComBase::ComBase;

    // Out parameters are left unwritten here and in the methods below, so a caller must check the
    // result before using them.
    HRESULT CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
    HRESULT OpenStream(const OLECHAR*, void*, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
    HRESULT CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**) override { return E_NOTIMPL; }
    HRESULT OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**) override { return E_NOTIMPL; }
    HRESULT CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
    HRESULT MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
    HRESULT DestroyElement(const OLECHAR*) override { return E_NOTIMPL; }
    HRESULT RenameElement(const OLECHAR*, const OLECHAR*) override { return E_NOTIMPL; }
    HRESULT SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*) override {
        return E_NOTIMPL;
    }
    HRESULT SetClass(REFCLSID) override { return E_NOTIMPL; }
    HRESULT SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
    // The STATSTG is not filled in either.
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
};
