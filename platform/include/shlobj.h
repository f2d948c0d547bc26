// The shell's desktop folder, item identifier lists and its allocator.
#pragma once

#include "objbase.h"

// Declares the part of the shell that leads from a path to a folder's contents, as abstract
// interfaces with no code of their own. A caller gets the root folder from SHGetDesktopFolder, has
// ParseDisplayName turn a path into an item identifier list, and passes that list to BindToObject
// or BindToStorage for the interface it wants. By the shell's convention the caller owns the
// returned list and frees it with the allocator from SHGetMalloc.
struct IMalloc : IUnknown {
    virtual void* Alloc(SIZE_T bytes) = 0;
    virtual void* Realloc(void* memory, SIZE_T bytes) = 0;
    virtual void Free(void* memory) = 0;
    virtual SIZE_T GetSize(void* memory) = 0;
    virtual int DidAlloc(void* memory) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};

typedef struct _SHITEMID {
    // The item's whole size in bytes, these two included: 4 bytes of data give 6, and the next
    // item starts 6 bytes on. An item with cb 0 ends the list.
    USHORT cb;
    BYTE abID[1];
} SHITEMID;

typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

struct IBindCtx;
struct IEnumIDList;
struct _STRRET;
typedef _STRRET STRRET;
typedef ULONG SFGAOF;
typedef DWORD SHGDNF;

extern const IID IID_IShellFolder;

struct IShellFolder : IUnknown {
    virtual HRESULT ParseDisplayName(HWND owner, IBindCtx* bindContext, LPWSTR displayName, ULONG* eaten,
                                     LPITEMIDLIST* idList, ULONG* attributes) = 0;
    virtual HRESULT EnumObjects(HWND owner, DWORD flags, IEnumIDList** enumerator) = 0;
    virtual HRESULT BindToObject(LPCITEMIDLIST idList, IBindCtx* bindContext, REFIID iid, void** object) = 0;
    virtual HRESULT BindToStorage(LPCITEMIDLIST idList, IBindCtx* bindContext, REFIID iid, void** object) = 0;
    virtual HRESULT CompareIDs(LPARAM how, LPCITEMIDLIST first, LPCITEMIDLIST second) = 0;
    virtual HRESULT CreateViewObject(HWND owner, REFIID iid, void** object) = 0;
    virtual HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* idLists, SFGAOF* attributes) = 0;
    virtual HRESULT GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST* idLists, REFIID iid, UINT* reserved,
                                  void** object) = 0;
    virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST idList, SHGDNF flags, STRRET* name) = 0;
    virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST idList, LPCWSTR name, SHGDNF flags,
                              LPITEMIDLIST* newIdList) = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile;
    // Release ends the lifetime.
    ~IShellFolder() = default;
};

HRESULT SHGetMalloc(IMalloc** allocator);
HRESULT SHGetDesktopFolder(IShellFolder** folder);
