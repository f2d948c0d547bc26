// The shell's desktop folder: parses absolute paths into item identifier lists and binds them to
// folder storages. Nothing else of the shell's namespace is offered.
#include <fcntl.h>

#include <cerrno>

#include <shlobj.h>
#include <windows.h>

#include "platform/com_object.h"
#include "shell/entry_status.h"
#include "shell/folder_storage.h"
#include "shell/item_id_list.h"
#include "shell/path_text.h"
#include "shell/storage_errors.h"

namespace {

// A path the shell can parse: absolute, and exactly representable on the file system.
HRESULT ParsePath(LPCWSTR displayName, std::string* path) {
    // The checks run from the text to its meaning: a name that cannot be narrowed exactly is an
    // invalid name, while an empty or relative one, such as "folder/a", is an invalid argument.
    // Only an absolute path reaches the tidying step.
    if (displayName == nullptr) return E_INVALIDARG;
    if (!NarrowExactly(displayName, path)) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    if (path->empty() || (*path)[0] != '/') return E_INVALIDARG;
    *path = TidyAbsolutePath(*path);
    return S_OK;
}

// The object holds no state of its own: what BindToStorage needs to find a folder travels in the
// item identifier list that ParseDisplayName made.
class CDesktopFolder final : public ComObject<ComInterface<IShellFolder, IID_IShellFolder>> {
public:
    // The attributes argument is left as the caller gave it: no attribute is reported.
    HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR displayName, ULONG* eaten, LPITEMIDLIST* idList,
                             ULONG*) override {
        if (idList == nullptr) return E_INVALIDARG;
        *idList = nullptr;
        std::string path;
        HRESULT hr = ParsePath(displayName, &path);
        if (FAILED(hr)) return hr;
        EntryStatus status;
        // The path is absolute, so AT_FDCWD has no effect on where it leads. Links are followed,
        // so a link whose target is missing fails here and no list is made for it.
        int error = ReadEntryStatus(AT_FDCWD, path.c_str(), true, &status);
        if (error != 0) return ShellErrorFromErrno(error);
        *idList = MakePathIdList(path);
        if (*idList == nullptr) return E_OUTOFMEMORY;
        if (eaten) {
            // The count covers the name as the caller wrote it, not the tidied path, and is always
            // the whole name because nothing is parsed in part: "/a/b" gives 4.
            ULONG length = 0;
            while (displayName[length] != 0) ++length;
            *eaten = length;
        }
        return S_OK;
    }

    HRESULT BindToStorage(LPCITEMIDLIST idList, IBindCtx*, REFIID iid, void** object) override {
        if (object == nullptr) return E_INVALIDARG;
        *object = nullptr;
        std::string path;
        // The list is checked before the interface, so a list that holds no path answers
        // E_INVALIDARG whatever interface was asked for.
        if (!ReadPathIdList(idList, &path)) return E_INVALIDARG;
        if (!IsEqualIID(iid, IID_IStorage)) return E_NOINTERFACE;
        IStorage* storage = nullptr;
        HRESULT hr = OpenFolderStorage(path, {}, STGM_READ | STGM_SHARE_DENY_WRITE, &storage);
        // "Not found" may also mean that the path leads to something other than a folder. A second
        // look tells the two apart, and only a path that is really missing keeps the first error.
        if (hr == STG_E_FILENOTFOUND && IsExistingFile(path)) hr = HRESULT_FROM_WIN32(ERROR_DIRECTORY);
        if (SUCCEEDED(hr)) *object = storage;
        return hr;
    }

    // Calls that are not offered still clear the caller's output pointer, so nobody goes on to use
    // or release a stale value.
    HRESULT EnumObjects(HWND, DWORD, IEnumIDList** enumerator) override {
        if (enumerator) *enumerator = nullptr;
        return E_NOTIMPL;
    }
    HRESULT BindToObject(LPCITEMIDLIST, IBindCtx*, REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return E_NOTIMPL; }
    HRESULT CreateViewObject(HWND, REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetAttributesOf(UINT, LPCITEMIDLIST*, SFGAOF*) override { return E_NOTIMPL; }
    HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void** object) override {
        if (object) *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetDisplayNameOf(LPCITEMIDLIST, SHGDNF, STRRET*) override { return E_NOTIMPL; }
    HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR, SHGDNF, LPITEMIDLIST* newIdList) override {
        if (newIdList) *newIdList = nullptr;
        return E_NOTIMPL;
    }

private:
    static bool IsExistingFile(const std::string& path) {
        EntryStatus status;
        // Anything that is not a folder counts, a device or FIFO included, and a link is judged by
        // its target. An entry whose status cannot be read counts as absent.
        return ReadEntryStatus(AT_FDCWD, path.c_str(), true, &status) == 0 && status.kind != EntryKind::Folder;
    }
};

}  // namespace

HRESULT SHGetDesktopFolder(IShellFolder** folder) {
    if (folder == nullptr) return E_INVALIDARG;
    auto* desktop = new CDesktopFolder();
    // This reference belongs to the caller, who gives it up with Release. Each call makes a
    // separate object.
    desktop->AddRef();
    *folder = desktop;
    return S_OK;
}
