/*
 * Serves a real folder as a read-only IStorage. OpenFolderStorage checks that the path is a folder
 * that may be listed and builds the storage, which opens child folders through that same function,
 * files through OpenFileStream and enumerations through the listing cache. A storage carries the
 * identities of the folders from the start of the walk down to itself and hands them on, so that a
 * listing can tell a link leading back up. Path, identities and mode are fixed at construction, so
 * its methods can be called in any order.
 */
#include "shell/folder_storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <windows.h>

#include "platform/com_object.h"
#include "platform/file_system_path.h"
#include "shell/file_stream.h"
#include "shell/folder_enumerator.h"
#include "shell/folder_listing.h"
#include "shell/listing_cache.h"
#include "shell/path_text.h"
#include "shell/storage_errors.h"
#include "text/utf.h"

namespace {

// STGM_READ is zero, so reading shows only as the absence of these bits: STGM_READ |
// STGM_SHARE_EXCLUSIVE (0x10) gives false, STGM_READWRITE (0x2) gives true.
bool AsksToWrite(DWORD mode) { return (mode & (STGM_WRITE | STGM_READWRITE | STGM_CREATE)) != 0; }

std::u16string WideName(const std::string& name) { return Utf8ToUtf16(name.data(), name.size()); }

class CFolderStorage final : public ComObject<ComInterface<IStorage, IID_IStorage>,
                                              ComInterface<IFileSystemPath, IID_IFileSystemPath>> {
public:
    CFolderStorage(std::string path, std::vector<FolderIdentity> ancestors, DWORD mode)
        : path_(std::move(path)), ancestors_(std::move(ancestors)), mode_(mode) {}

    HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                       IStream** stream) override {
        if (stream == nullptr) return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        // The out pointer is already null here, so a caller that overlooks a failure finds no
        // stale pointer.
        if (reserved1 != nullptr || reserved2 != 0) return STG_E_INVALIDPARAMETER;
        if (AsksToWrite(mode)) return STG_E_ACCESSDENIED;
        std::string element;
        HRESULT hr = ElementName(name, &element);
        if (FAILED(hr)) return hr;
        return OpenFileStream(JoinPath(path_, element), WideName(element), mode, stream);
    }

    HRESULT OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                        IStorage** storage) override {
        if (storage == nullptr) return STG_E_INVALIDPOINTER;
        *storage = nullptr;
        if (priority != nullptr || exclude != nullptr || reserved != 0) return STG_E_INVALIDPARAMETER;
        if (AsksToWrite(mode)) return STG_E_ACCESSDENIED;
        std::string element;
        HRESULT hr = ElementName(name, &element);
        if (FAILED(hr)) return hr;
        // ancestors_ ends with this folder, so the child receives its full chain: opening B from a
        // storage holding [A] gives a storage holding [A, B].
        return OpenFolderStorage(JoinPath(path_, element), ancestors_, mode, storage);
    }

    // The listing is read whole here (or reused while the folder is unchanged), so an enumeration
    // never sees the folder half-changed.
    HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** enumerator) override {
        if (enumerator == nullptr) return STG_E_INVALIDPOINTER;
        *enumerator = nullptr;
        if (reserved1 != 0 || reserved2 != nullptr || reserved3 != 0) return STG_E_INVALIDPARAMETER;
        SharedListing entries;
        // The cache and the enumerator's clones may share this listing, so it must stay unchanged
        // once handed out.
        HRESULT hr = ListFolderOrReuse(path_, ancestors_, &entries);
        if (FAILED(hr)) return hr;
        *enumerator = NewFolderEnumerator(std::move(entries), 0);
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        if (stat == nullptr) return STG_E_INVALIDPOINTER;
        EntryStatus status;
        // The status is read afresh on each call, so the times are current and a folder removed
        // since it was opened yields an error.
        int error = ReadEntryStatus(AT_FDCWD, path_.c_str(), true, &status);
        if (error != 0) return StorageErrorFromErrno(error);
        return FillStatStg(WideName(LastComponent(path_)), status, flags, mode_, stat);
    }

    // A folder opened for reading changes nothing.
    HRESULT CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream** stream) override {
        if (stream) *stream = nullptr;
        return STG_E_ACCESSDENIED;
    }
    HRESULT CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage** storage) override {
        if (storage) *storage = nullptr;
        return STG_E_ACCESSDENIED;
    }
    HRESULT CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
    HRESULT MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override { return STG_E_ACCESSDENIED; }
    // Nothing is ever pending here, so committing and reverting succeed without any work.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT DestroyElement(const OLECHAR*) override { return STG_E_ACCESSDENIED; }
    HRESULT RenameElement(const OLECHAR*, const OLECHAR*) override { return STG_E_ACCESSDENIED; }
    HRESULT SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*) override {
        return STG_E_ACCESSDENIED;
    }
    HRESULT SetClass(REFCLSID) override { return STG_E_ACCESSDENIED; }
    HRESULT SetStateBits(DWORD, DWORD) override { return STG_E_ACCESSDENIED; }

    // Lends the storage's own buffer: the caller must not free it and may use it only while the
    // storage lives. path_ does not change after construction, so the pointer holds until then.
    HRESULT GetAbsolutePath(LPCSTR* path) override {
        if (path == nullptr) return E_POINTER;
        *path = path_.c_str();
        return S_OK;
    }

private:
    // A name that does not narrow exactly is refused rather than opened under another spelling,
    // and it must pass IsElementName before it is joined to path_.
    static HRESULT ElementName(const OLECHAR* name, std::string* element) {
        if (name == nullptr) return STG_E_INVALIDPOINTER;
        if (!NarrowExactly(name, element) || !IsElementName(*element)) return STG_E_INVALIDNAME;
        return S_OK;
    }

    std::string path_;
    std::vector<FolderIdentity> ancestors_;  // this folder's identity last
    // Only reported back by Stat; a child gets the mode given to its own open call.
    DWORD mode_;
};

}  // namespace

// Writes *storage only on success; OpenStorage has cleared it beforehand.
HRESULT OpenFolderStorage(const std::string& path, const std::vector<FolderIdentity>& above, DWORD mode,
                          IStorage** storage) {
    EntryStatus status;
    // A symbolic link is followed, so the identity is that of the folder it leads to, which is
    // what the check for loops compares.
    int error = ReadEntryStatus(AT_FDCWD, path.c_str(), true, &status);
    if (error != 0) return StorageErrorFromErrno(error);
    if (status.kind != EntryKind::Folder) return STG_E_FILENOTFOUND;
    // Only a folder whose listing may be read is worth a storage: failing here lets the caller
    // report the path instead of staging an empty folder.
    if (faccessat(AT_FDCWD, path.c_str(), R_OK | X_OK, AT_EACCESS) != 0) return StorageErrorFromErrno(errno);
    // The caller's list stays as it is: each child opened from one parent extends its own copy.
    std::vector<FolderIdentity> ancestors = above;
    ancestors.push_back(status.identity);
    auto* opened = new CFolderStorage(TidyAbsolutePath(path), std::move(ancestors), mode);
    *storage = opened;
    // This reference belongs to the caller, who gives it up with Release.
    opened->AddRef();
    return S_OK;
}
