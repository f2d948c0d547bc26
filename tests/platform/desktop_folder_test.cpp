/*
 * Covers the shell calls that turn a Unix path into an item list and an item list into a folder
 * storage, together with the allocator behind the shell's memory. Each folder test builds its
 * paths in a fresh TempDir. Paths travel from UTF-8 through Wide() to ParseDisplayName, and the
 * list that comes back is handed to BindToStorage. The caller frees the lists with CoTaskMemFree
 * and releases the interfaces itself, and several tests read the final reference count to find a
 * leaked reference.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <shlobj.h>
#include <windows.h>

#include "folder_storage_helpers.h"
#include "platform/file_system_path.h"
#include "support/temp_dir.h"

namespace {

// ParseDisplayName takes a writable string, so it gets a private copy and the caller's path stays
// const. Taking &copy[0] is valid for an empty path too, since it then points at the terminator.
HRESULT Parse(IShellFolder* desktop, const std::u16string& path, LPITEMIDLIST* list) {
    std::u16string copy = path;
    return desktop->ParseDisplayName(nullptr, nullptr, &copy[0], nullptr, list, nullptr);
}

}  // namespace

TEST(ShellAllocator, HandsOutTaskMemory) {
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    void* block = allocator->Alloc(64);
    ASSERT_NE(block, nullptr);
    block = allocator->Realloc(block, 128);
    ASSERT_NE(block, nullptr);
    allocator->Free(block);
    // A second request must hand out the same allocator, and each successful request is paired
    // with its own Release.
    IMalloc* again = nullptr;
    ASSERT_EQ(SHGetMalloc(&again), S_OK);
    EXPECT_EQ(again, allocator);
    again->Release();
    allocator->Release();
}

TEST(DesktopFolder, ParsesExistingAbsolutePathsOnly) {
    TempDir dir;
    dir.WriteFile("file.txt", "x");
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    struct Case {
        std::string path;
        HRESULT expected;
    } cases[] = {
        {dir.path(), S_OK},
        {dir.path() + "/file.txt", S_OK},
        {dir.path() + "//", S_OK},
        {dir.path() + "/missing", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {dir.path() + "/file.txt/below", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {"relative/path", E_INVALIDARG},
        {"", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // The list starts as a bogus non-null pointer, so the null check below passes on a failure
        // only if the call itself cleared it.
        LPITEMIDLIST list = reinterpret_cast<LPITEMIDLIST>(1);
        EXPECT_EQ(Parse(desktop, Wide(c.path), &list), c.expected) << c.path;
        EXPECT_EQ(list == nullptr, FAILED(c.expected)) << c.path;
        CoTaskMemFree(list);
    }
    LPITEMIDLIST list = nullptr;
    // A high surrogate with no low one after it has no valid UTF-8 form, so the name is refused as
    // invalid and not reported as missing.
    std::u16string unpaired = Wide(dir.path()) + u"/\xD800";
    EXPECT_EQ(Parse(desktop, unpaired, &list), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    // Zero shows that neither the successful nor the failed parses left a reference on the folder.
    EXPECT_EQ(desktop->Release(), 0u);
}

TEST(DesktopFolder, BindsFoldersToStoragesOnly) {
    TempDir dir;
    std::string file = dir.WriteFile("file.txt", "x");
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    LPITEMIDLIST folderList = nullptr, fileList = nullptr;
    ASSERT_EQ(Parse(desktop, Wide(dir.path()), &folderList), S_OK);
    ASSERT_EQ(Parse(desktop, Wide(file), &fileList), S_OK);

    // The marker value shows that a refused interface clears the output pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(desktop->BindToStorage(folderList, nullptr, IID_IStream, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(desktop->BindToStorage(fileList, nullptr, IID_IStorage, &object), HRESULT_FROM_WIN32(ERROR_DIRECTORY));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(desktop->BindToObject(folderList, nullptr, IID_IStorage, &object), E_NOTIMPL);
    EXPECT_EQ(desktop->CompareIDs(0, folderList, fileList), E_NOTIMPL);

    IStorage* storage = nullptr;
    ASSERT_EQ(desktop->BindToStorage(folderList, nullptr, IID_IStorage, reinterpret_cast<void**>(&storage)), S_OK);
    // The storage tells its folder through a second interface. The text is compared before that
    // interface is released, and the later count of zero shows that its reference was given back.
    IFileSystemPath* path = nullptr;
    ASSERT_EQ(storage->QueryInterface(IID_IFileSystemPath, reinterpret_cast<void**>(&path)), S_OK);
    LPCSTR text = nullptr;
    ASSERT_EQ(path->GetAbsolutePath(&text), S_OK);
    EXPECT_STREQ(text, dir.path().c_str());
    path->Release();
    EXPECT_EQ(storage->Release(), 0u);

    CoTaskMemFree(folderList);
    CoTaskMemFree(fileList);
    desktop->Release();
}

TEST(DesktopFolder, RefusesAFolderItMayNotList) {
    TempDir dir;
    std::string locked = dir.MakeDir("locked");
    // Mode 0 takes away the right to list the folder, even from its owner.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    HRESULT hr = S_OK;
    IStorage* storage = BindFolder(locked, &hr);
    if (geteuid() == 0) {  // root reads every folder
        ASSERT_NE(storage, nullptr);
        storage->Release();
        return;
    }
    EXPECT_EQ(storage, nullptr);
    EXPECT_EQ(hr, STG_E_ACCESSDENIED);
}
