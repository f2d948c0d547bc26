// IUnknown written once for the platform's COM objects. A class lists the interfaces it implements,
// each with the IIDs it answers to (its own and those of the interfaces it derives from):
//
//     class CFileStream final : public ComObject<ComInterface<IStream, IID_IStream, IID_ISequentialStream>,
//                                                ComInterface<IFileSystemPath, IID_IFileSystemPath>> { ... };
//
// QueryInterface answers IID_IUnknown with the first interface and each listed IID with its interface,
// adding a reference; any other IID gets E_NOINTERFACE and a null pointer, a null out pointer E_POINTER.
// The count is interlocked; by default the object deletes itself when the last reference goes.
#pragma once

#include "objbase.h"
#include "windows.h"

// One implemented interface and the IIDs that QueryInterface maps to it.
template <typename Interface, const IID&... Ids>
struct ComInterface {
    using Type = Interface;
    static bool Answers(REFIID iid) { return (IsEqualIID(iid, Ids) || ...); }
};

template <typename... Interfaces>
class ComObject : public Interfaces::Type... {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        bool unknown = IsEqualIID(iid, IID_IUnknown);
        // The fold stops at the first interface that answers, so IUnknown is always the same pointer.
        if (!(Offer<Interfaces>(iid, unknown, object) || ...)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

    ULONG Release() override {
        LONG left = InterlockedDecrement(&references_);
        Released(left);
        return static_cast<ULONG>(left);
    }

    LONG references() const { return references_; }

protected:
    // `references`: the count the object starts with (0 for one whose maker adds the first reference).
    explicit ComObject(LONG references = 0) : references_(references) {}
    virtual ~ComObject() = default;

    // Called after every Release with the count left. An object that someone else owns (a static one,
    // a test's) overrides it so that it stays; a recording fake overrides it to log the release.
    virtual void Released(LONG left) {
        if (left == 0) delete this;
    }

private:
    template <typename Entry>
    bool Offer(REFIID iid, bool unknown, void** object) {
        if (!unknown && !Entry::Answers(iid)) return false;
        *object = static_cast<typename Entry::Type*>(this);
        return true;
    }

    LONG references_;
};
