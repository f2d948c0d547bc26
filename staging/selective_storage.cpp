// CSelectiveStorage: the parent folder's storage with an enumeration that lets through only the
// chosen names. Everything but the enumeration goes to the folder's real storage unchanged.
//
// An object whose folder could not be bound has no inner storage or enumerator: it then answers
// E_UNEXPECTED for what it would forward and an empty enumeration, and touches nothing missing.
#include "staging/selective_storage.h"

#include <new>

#include <shlobj.h>
#include <windows.h>

#include "platform/folder_seek.h"
#include "staging/chosen_name_match.h"

HRESULT BindFolderStorage(LPCWSTR folderPath, IStorage** storage) {
    IMalloc* allocator = nullptr;
    IShellFolder* desktop = nullptr;
    HRESULT hr = SHGetMalloc(&allocator);
    if (SUCCEEDED(hr)) hr = SHGetDesktopFolder(&desktop);
    LPITEMIDLIST idList = nullptr;
    if (SUCCEEDED(hr))
        hr = desktop->ParseDisplayName(nullptr, nullptr, const_cast<LPWSTR>(folderPath), nullptr, &idList, nullptr);
    if (SUCCEEDED(hr)) {
        hr = desktop->BindToStorage(idList, nullptr, IID_IStorage, reinterpret_cast<void**>(storage));
        allocator->Free(idList);
    }
    if (desktop) desktop->Release();
    if (allocator) allocator->Release();
    return hr;
}

CSelectiveStorage::CSelectiveStorage() = default;

// Teardown: the enumeration first, then the storage it came from, then the names.
CSelectiveStorage::~CSelectiveStorage() {
    DropAhead();
    DropInner();
}

void CSelectiveStorage::DropInner() {
    if (innerSeek_) innerSeek_->Release();
    if (innerEnumerator_) innerEnumerator_->Release();
    if (innerPath_) innerPath_->Release();
    if (innerStorage_) innerStorage_->Release();
    innerSeek_ = nullptr;
    innerEnumerator_ = nullptr;
    innerPath_ = nullptr;
    innerStorage_ = nullptr;
}

// ---- IUnknown, shared by both bases ----

HRESULT CSelectiveStorage::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStorage)) {
        *object = static_cast<IStorage*>(this);
    } else if (IsEqualIID(iid, IID_IEnumSTATSTG)) {
        *object = static_cast<IEnumSTATSTG*>(this);
    } else if (IsEqualIID(iid, IID_IFileSystemPath) && innerPath_) {
        *object = static_cast<IFileSystemPath*>(this);
    } else if (IsEqualIID(iid, IID_IFolderSeek) && innerSeek_) {
        *object = static_cast<IFolderSeek*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CSelectiveStorage::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }

ULONG CSelectiveStorage::Release() {
    LONG count = InterlockedDecrement(&refCount_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// ---- IStorage: forwarded to the folder's storage ----

namespace {

// What a call that would hand out an object answers when there is no folder storage to forward to.
template <typename Interface>
HRESULT Unbound(Interface** object) {
    if (object) *object = nullptr;
    return E_UNEXPECTED;
}

}  // namespace

HRESULT CSelectiveStorage::CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                        IStream** stream) {
    if (!innerStorage_) return Unbound(stream);
    return innerStorage_->CreateStream(name, mode, reserved1, reserved2, stream);
}

HRESULT CSelectiveStorage::OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                                      IStream** stream) {
    if (!innerStorage_) return Unbound(stream);
    return innerStorage_->OpenStream(name, reserved1, mode, reserved2, stream);
}

HRESULT CSelectiveStorage::CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                         IStorage** storage) {
    if (!innerStorage_) return Unbound(storage);
    return innerStorage_->CreateStorage(name, mode, reserved1, reserved2, storage);
}

HRESULT CSelectiveStorage::OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                                       DWORD reserved, IStorage** storage) {
    if (!innerStorage_) return Unbound(storage);
    return innerStorage_->OpenStorage(name, priority, mode, exclude, reserved, storage);
}

HRESULT CSelectiveStorage::CopyTo(DWORD excludeCount, const IID* excludeIids, SNB excludeNames,
                                  IStorage* target) {
    if (!innerStorage_) return E_UNEXPECTED;
    return innerStorage_->CopyTo(excludeCount, excludeIids, excludeNames, target);
}

HRESULT CSelectiveStorage::MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName,
                                         DWORD flags) {
    if (!innerStorage_) return E_UNEXPECTED;
    return innerStorage_->MoveElementTo(name, target, newName, flags);
}

HRESULT CSelectiveStorage::Commit(DWORD flags) {
    if (!innerStorage_) return E_UNEXPECTED;
    return innerStorage_->Commit(flags);
}

HRESULT CSelectiveStorage::Revert() {
    if (!innerStorage_) return E_UNEXPECTED;
    return innerStorage_->Revert();
}

// Hands out this object's own enumerator, standing wherever its last use left it.
HRESULT CSelectiveStorage::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** enumerator) {
    if (enumerator == nullptr) return STG_E_INVALIDPOINTER;
    QueryInterface(IID_IEnumSTATSTG, reinterpret_cast<void**>(enumerator));
    return S_OK;
}

HRESULT CSelectiveStorage::DestroyElement(const OLECHAR* name) {
    if (!innerStorage_) return E_UNEXPECTED;
    return innerStorage_->DestroyElement(name);
}

HRESULT CSelectiveStorage::RenameElement(const OLECHAR* oldName, const OLECHAR* newName) {
    if (!innerStorage_) return E_UNEXPECTED;
    return innerStorage_->RenameElement(oldName, newName);
}

HRESULT CSelectiveStorage::SetElementTimes(const OLECHAR* name, const FILETIME* created, const FILETIME* accessed,
                                           const FILETIME* modified) {
    if (!innerStorage_) return E_UNEXPECTED;
    return innerStorage_->SetElementTimes(name, created, accessed, modified);
}

HRESULT CSelectiveStorage::SetClass(REFCLSID clsid) {
    if (!innerStorage_) return E_UNEXPECTED;
    return innerStorage_->SetClass(clsid);
}

HRESULT CSelectiveStorage::SetStateBits(DWORD bits, DWORD mask) {
    if (!innerStorage_) return E_UNEXPECTED;
    return innerStorage_->SetStateBits(bits, mask);
}

HRESULT CSelectiveStorage::Stat(STATSTG* stat, DWORD flags) {
    if (!innerStorage_) return E_UNEXPECTED;
    return innerStorage_->Stat(stat, flags);
}

// ---- Own operations ----

HRESULT CSelectiveStorage::BindFolder(LPCWSTR folderPath) {
    IStorage* storage = nullptr;
    HRESULT hr = BindFolderStorage(folderPath, &storage);
    BindStorage(SUCCEEDED(hr) ? storage : nullptr);
    if (storage) storage->Release();
    return hr;
}

HRESULT CSelectiveStorage::BindStorage(IStorage* storage) { return BindStorage(storage, nullptr); }

HRESULT CSelectiveStorage::BindStorage(IStorage* storage, IEnumSTATSTG* pass) {
    DropInner();
    StartPass();
    if (storage == nullptr) return S_OK;
    storage->AddRef();
    innerStorage_ = storage;
    IFileSystemPath* path = nullptr;
    if (SUCCEEDED(innerStorage_->QueryInterface(IID_IFileSystemPath, reinterpret_cast<void**>(&path))) && path)
        innerPath_ = path;
    IEnumSTATSTG* enumerator = nullptr;
    if (pass) {
        pass->AddRef();
        innerEnumerator_ = pass;
    } else if (SUCCEEDED(innerStorage_->EnumElements(0, nullptr, 0, &enumerator))) {
        innerEnumerator_ = enumerator;
    }
    IFolderSeek* seek = nullptr;
    if (innerEnumerator_ &&
        SUCCEEDED(innerEnumerator_->QueryInterface(IID_IFolderSeek, reinterpret_cast<void**>(&seek))) && seek)
        innerSeek_ = seek;
    return S_OK;
}

HRESULT CSelectiveStorage::AddChosenName(LPCWSTR name) {
    if (name == nullptr) return E_INVALIDARG;
    try {
        chosenNames_.push_back(ChosenName{name});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CSelectiveStorage::GetAbsolutePath(LPCSTR* path) {
    if (path == nullptr) return E_POINTER;
    if (!innerPath_) return E_UNEXPECTED;
    return innerPath_->GetAbsolutePath(path);
}

// ---- IFolderSeek: the folder's listing, seen through the filter ----

// A pass moves forward by itself; nothing asks it to skip.
HRESULT CSelectiveStorage::SkipToNames(ULONG, const LPCOLESTR*) { return E_NOTIMPL; }

HRESULT CSelectiveStorage::HoldsName(LPCOLESTR name, BOOL* held) {
    if (name == nullptr || held == nullptr) return E_INVALIDARG;
    if (!innerSeek_) return E_UNEXPECTED;
    *held = FALSE;
    return LetsThrough(name) ? innerSeek_->HoldsName(name, held) : S_OK;
}

HRESULT CSelectiveStorage::FactsOf(LPCOLESTR name, ListedFileFacts* facts) {
    if (name == nullptr || facts == nullptr) return E_INVALIDARG;
    if (!innerSeek_) return E_UNEXPECTED;
    return LetsThrough(name) ? innerSeek_->FactsOf(name, facts) : S_FALSE;
}

HRESULT CSelectiveStorage::TypeOf(LPCOLESTR name, DWORD* type) {
    if (name == nullptr || type == nullptr) return E_INVALIDARG;
    if (!innerSeek_) return E_UNEXPECTED;
    return LetsThrough(name) ? innerSeek_->TypeOf(name, type) : S_FALSE;
}

HRESULT CSelectiveStorage::Clear() {
    if (innerPath_) {
        innerPath_->Release();
        innerPath_ = nullptr;
    }
    if (innerStorage_) {
        IStorage* storage = innerStorage_;
        innerStorage_ = nullptr;
        storage->Release();
    }
    chosenNames_.clear();
    deliveredExactly_ = 0;
    return S_OK;
}

// ---- IEnumSTATSTG: the filter ----

// Asked of every entry a pass looks at, and false for nearly all of them, so it is kept inline.
inline bool CSelectiveStorage::MatchesAChosenName(LPCWSTR entryName) const {
    for (const ChosenName& chosen : chosenNames_)
        if (EqualIgnoringAsciiCase(entryName, chosen.name)) return true;
    return false;
}

// Lets go of the fetched records from `next` on that no chosen name matches, up to the first one
// that some name does; answers where that one stands (aheadCount_ when none does).
inline ULONG CSelectiveStorage::DropUnmatched(ULONG next) {
    STATSTG* const records = ahead_;
    const ULONG count = aheadCount_;
    if (chosenNames_.size() == 1) {  // as every path is staged
        const std::basic_string<OLECHAR>& chosen = chosenNames_.front().name;
        while (next < count && !EqualIgnoringAsciiCase(records[next].pwcsName, chosen)) {
            CoTaskMemFree(records[next].pwcsName);
            ++next;
        }
        return next;
    }
    while (next < count && !MatchesAChosenName(records[next].pwcsName)) {
        CoTaskMemFree(records[next].pwcsName);
        ++next;
    }
    return next;
}

HRESULT CSelectiveStorage::Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) {
    if (celt == 0) return E_INVALIDARG;
    if (rgelt == nullptr) return STG_E_INVALIDPOINTER;
    if (passUnstarted_) SkipToFirstCandidate();
    ULONG delivered = 0;
    STATSTG* slot = rgelt;
    while (innerEnumerator_ && !AllDeliveredExactly()) {
        if (aheadNext_ == aheadCount_ && !FetchAhead()) break;
        aheadNext_ = DropUnmatched(aheadNext_);
        if (aheadNext_ == aheadCount_) continue;
        STATSTG& record = ahead_[aheadNext_++];
        if (!IsChosen(record.pwcsName)) {
            CoTaskMemFree(record.pwcsName);
            continue;
        }
        *slot = record;
        ++delivered;
        if (pceltFetched) *pceltFetched = delivered;
        if (delivered == celt) return S_OK;
        ++slot;
    }
    if (pceltFetched) *pceltFetched = delivered;
    return S_FALSE;
}

HRESULT CSelectiveStorage::Skip(ULONG) { return E_NOTIMPL; }

HRESULT CSelectiveStorage::Reset() {
    if (!innerEnumerator_) return E_UNEXPECTED;
    StartPass();
    return innerEnumerator_->Reset();
}

// A pass over a large folder looks at every entry: taking them from the folder's enumeration a
// batch at a time keeps the cost of each small. What was fetched but not yet looked at stays here
// for the next call; a failed fetch ends the pass as the end of the folder does.
bool CSelectiveStorage::FetchAhead() {
    aheadNext_ = 0;
    aheadCount_ = 0;
    ULONG fetched = 0;
    HRESULT hr = innerEnumerator_->Next(kAhead, ahead_, &fetched);
    if (FAILED(hr) || fetched > kAhead) return false;
    aheadCount_ = fetched;
    return fetched > 0;
}

void CSelectiveStorage::DropAhead() {
    for (ULONG i = aheadNext_; i < aheadCount_; ++i) CoTaskMemFree(ahead_[i].pwcsName);
    aheadNext_ = 0;
    aheadCount_ = 0;
}

void CSelectiveStorage::StartPass() {
    DropAhead();
    passUnstarted_ = true;
    for (ChosenName& chosen : chosenNames_) chosen.deliveredExactly = false;
    deliveredExactly_ = 0;
}

// A folder storage enumerates in NTFS name order, which compares names upper-cased. Folding ASCII
// letters changes nothing upper-casing does not, so every entry a chosen name lets through sorts
// level with it upper-cased, and those of all chosen names lie at or after the lowest of them: the
// pass may start there, at a point found by binary search, instead of at the folder's first entry.
// Staging a wildcard's N matches one by one then looks at about N entries in all, not N * N / 2.
// An enumeration that cannot skip so is walked from its start.
void CSelectiveStorage::SkipToFirstCandidate() {
    passUnstarted_ = false;
    if (!innerSeek_ || chosenNames_.empty()) return;
    std::vector<LPCOLESTR> names;
    try {
        names.reserve(chosenNames_.size());
    } catch (const std::bad_alloc&) {
        return;  // the walk from the start finds the same entries
    }
    for (const ChosenName& chosen : chosenNames_) names.push_back(chosen.name.c_str());
    innerSeek_->SkipToNames(static_cast<ULONG>(names.size()), names.data());
}

// Names in a folder are unique, and a chosen name that has met its exact entry lets no other
// entry pass: once every chosen name has, the rest of the folder holds nothing to deliver and the
// pass ends there: in a folder chosen entry by entry, right after the entry each pass is for.
bool CSelectiveStorage::AllDeliveredExactly() const {
    return !chosenNames_.empty() && deliveredExactly_ == chosenNames_.size();
}

HRESULT CSelectiveStorage::Clone(IEnumSTATSTG**) { return E_NOTIMPL; }

// ---- The name filter ----

// A name passes when it equals a chosen one with ASCII letters folded. On a file system that tells
// case apart, a folder may hold both abc.txt and ABC.TXT: a chosen name then passes only the entry
// spelled exactly as it is, so that a path never stages its sibling in place of itself.
bool CSelectiveStorage::IsChosen(LPCWSTR entryName) {
    ChosenName* chosen = ChosenFor(entryName);
    if (chosen == nullptr) return false;
    if (EqualExactly(entryName, chosen->name) && !chosen->deliveredExactly) {
        chosen->deliveredExactly = true;
        ++deliveredExactly_;
    }
    return true;
}

// Whether a pass lets an entry so spelled through, as IsChosen decides, without counting it.
bool CSelectiveStorage::LetsThrough(LPCWSTR entryName) { return ChosenFor(entryName) != nullptr; }

// The first chosen name that lets the entry through: its exact spelling, or the same name in another
// case when the folder holds no entry spelled exactly as chosen.
CSelectiveStorage::ChosenName* CSelectiveStorage::ChosenFor(LPCWSTR entryName) {
    for (ChosenName& chosen : chosenNames_) {
        if (!EqualIgnoringAsciiCase(entryName, chosen.name)) continue;
        if (EqualExactly(entryName, chosen.name) || !FolderHasExactEntry(chosen)) return &chosen;
    }
    return nullptr;
}

// Asked only when a name matched with folded case, so the extra look at the folder is rare: a
// folder's own enumeration answers by binary search; any other is walked through a clone, which
// shares its listing and leaves it in place.
bool CSelectiveStorage::FolderHasExactEntry(ChosenName& chosen) {
    if (chosen.exactEntry >= 0) return chosen.exactEntry == 1;
    chosen.exactEntry = 0;
    if (!innerEnumerator_) return false;
    if (innerSeek_) {
        BOOL held = FALSE;
        HRESULT hr = innerSeek_->HoldsName(chosen.name.c_str(), &held);
        if (SUCCEEDED(hr)) {
            chosen.exactEntry = held ? 1 : 0;
            return held;
        }
    }
    IEnumSTATSTG* look = nullptr;
    if (FAILED(innerEnumerator_->Clone(&look)) || look == nullptr) return false;
    look->Reset();
    STATSTG entry;
    ULONG fetched = 0;
    while (look->Next(1, &entry, &fetched) == S_OK && fetched == 1) {
        if (EqualExactly(entry.pwcsName, chosen.name)) chosen.exactEntry = 1;
        CoTaskMemFree(entry.pwcsName);
    }
    look->Release();
    return chosen.exactEntry == 1;
}
