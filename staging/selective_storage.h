// An IStorage over a folder whose enumeration lets through only chosen names.
#pragma once

#include <string>
#include <vector>

#include <objbase.h>

#include "platform/file_system_path.h"
#include "platform/folder_seek.h"

HRESULT BindFolderStorage(LPCWSTR folderPath, IStorage** storage);

// The storage tells its folder's path (IFileSystemPath) when the folder's storage does: the chosen
// files are then the folder's own, which the disc-mastering engine references by path as it does
// the files of a whole staged folder, instead of opening each one as a stream to learn where it is.
// Its enumeration tells what the folder's listing found about the entries it lets through
// (IFolderSeek) when the folder's enumeration does, so that the engine lays those files out with
// the listing's look at them, as it does a whole folder's, instead of looking at each again.
class CSelectiveStorage : public IStorage, public IEnumSTATSTG, public IFileSystemPath, public IFolderSeek {
public:
    CSelectiveStorage();
    virtual ~CSelectiveStorage();

    // IUnknown, through any base.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IStorage
    HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                         IStream** stream) override;
    HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                       IStream** stream) override;
    HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                          IStorage** storage) override;
    HRESULT OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                        IStorage** storage) override;
    HRESULT CopyTo(DWORD excludeCount, const IID* excludeIids, SNB excludeNames, IStorage* target) override;
    HRESULT MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName, DWORD flags) override;
    HRESULT Commit(DWORD flags) override;
    HRESULT Revert() override;
    HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** enumerator) override;
    HRESULT DestroyElement(const OLECHAR* name) override;
    HRESULT RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override;
    HRESULT SetElementTimes(const OLECHAR* name, const FILETIME* created, const FILETIME* accessed,
                            const FILETIME* modified) override;
    HRESULT SetClass(REFCLSID clsid) override;
    HRESULT SetStateBits(DWORD bits, DWORD mask) override;
    HRESULT Stat(STATSTG* stat, DWORD flags) override;

    // Own operations, after those of IStorage.
    virtual HRESULT BindFolder(LPCWSTR folderPath);
    virtual HRESULT AddChosenName(LPCWSTR name);
    virtual HRESULT Clear();
    // What BindFolder does once it has the folder's storage: filters `storage`'s enumeration, taking
    // a reference to it. Any IStorage will do; one whose enumeration lacks IFolderSeek is walked whole.
    HRESULT BindStorage(IStorage* storage);
    // The same, filtering `pass` (an enumeration of `storage`'s elements from their start, taking a
    // reference to it) instead of asking `storage` for one: paths of one folder can then share one
    // listing of it. Without `pass`, as BindStorage(storage).
    HRESULT BindStorage(IStorage* storage, IEnumSTATSTG* pass);

    // IEnumSTATSTG
    HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override;
    HRESULT Skip(ULONG celt) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumSTATSTG** clone) override;

    // IFileSystemPath, answered only while the folder's storage tells its path.
    HRESULT GetAbsolutePath(LPCSTR* path) override;

    // IFolderSeek, answered only while the folder's enumeration does: what its listing found about
    // an entry this enumeration lets through, and nothing about any other. It does not skip.
    HRESULT SkipToNames(ULONG count, const LPCOLESTR* names) override;
    HRESULT HoldsName(LPCOLESTR name, BOOL* held) override;
    HRESULT FactsOf(LPCOLESTR name, ListedFileFacts* facts) override;
    HRESULT TypeOf(LPCOLESTR name, DWORD* type) override;

private:
    struct ChosenName {
        std::basic_string<OLECHAR> name;
        // Whether the folder holds an entry spelled exactly so: -1 not yet asked, 0 no, 1 yes.
        int exactEntry = -1;
        // Whether this pass of the enumeration has delivered the entry spelled exactly so.
        bool deliveredExactly = false;
    };

    bool MatchesAChosenName(LPCWSTR entryName) const;
    ULONG DropUnmatched(ULONG next);
    bool IsChosen(LPCWSTR entryName);
    bool LetsThrough(LPCWSTR entryName);
    ChosenName* ChosenFor(LPCWSTR entryName);
    void DropInner();
    bool FolderHasExactEntry(ChosenName& chosen);
    bool AllDeliveredExactly() const;
    void StartPass();
    void SkipToFirstCandidate();
    bool FetchAhead();
    void DropAhead();

    std::vector<ChosenName> chosenNames_;
    size_t deliveredExactly_ = 0;
    // Set when a pass starts, cleared when its first look at the folder is about to be taken.
    bool passUnstarted_ = false;
    static constexpr ULONG kAhead = 32;
    STATSTG ahead_[kAhead];
    ULONG aheadCount_ = 0;
    ULONG aheadNext_ = 0;
    IStorage* innerStorage_ = nullptr;
    IEnumSTATSTG* innerEnumerator_ = nullptr;
    IFileSystemPath* innerPath_ = nullptr;
    IFolderSeek* innerSeek_ = nullptr;  // of innerEnumerator_
    LONG refCount_ = 0;
};
