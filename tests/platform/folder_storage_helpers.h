// Test helpers for the shell's folder storage: binding a folder and reading enumerations as text.
#pragma once

#include <string>
#include <vector>

#include <shlobj.h>
#include <windows.h>

#include "platform/posix/text/utf.h"
#include "platform/skipped_entries.h"

inline std::u16string Wide(const std::string& text) { return Utf8ToUtf16(text.data(), text.size()); }

inline std::string Narrow(const OLECHAR* wide) {
    size_t length = 0;
    while (wide[length] != 0) ++length;
    return Utf16ToUtf8(wide, length);
}

// The folder's storage through the desktop folder, as staging binds it; nullptr on failure.
inline IStorage* BindFolder(const std::string& path, HRESULT* result = nullptr) {
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    std::u16string wide = Wide(path);
    LPITEMIDLIST list = nullptr;
    HRESULT hr = desktop->ParseDisplayName(nullptr, nullptr, &wide[0], nullptr, &list, nullptr);
    IStorage* storage = nullptr;
    if (SUCCEEDED(hr)) hr = desktop->BindToStorage(list, nullptr, IID_IStorage, reinterpret_cast<void**>(&storage));
    CoTaskMemFree(list);
    desktop->Release();
    if (result) *result = hr;
    return storage;
}

struct Element {
    std::string name;
    DWORD type;
    ULONGLONG size;
    bool operator==(const Element& other) const {
        return name == other.name && type == other.type && size == other.size;
    }
};

// Everything an enumerator still has, one element per Next call; names freed. A record of an entry
// that cannot go onto a disc is reported and left out, as the disc-mastering engine does with it.
inline std::vector<Element> Drain(IEnumSTATSTG* enumerator) {
    std::vector<Element> elements;
    STATSTG stat;
    ULONG fetched = 0;
    while (enumerator->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
        if (stat.type == STGTY_SKIPPED)
            ReportSkippedEntry(stat.reserved);
        else
            elements.push_back({Narrow(stat.pwcsName), stat.type, stat.cbSize.QuadPart});
        CoTaskMemFree(stat.pwcsName);
    }
    return elements;
}

inline std::vector<std::string> Names(const std::vector<Element>& elements) {
    std::vector<std::string> names;
    for (const Element& element : elements) names.push_back(element.name);
    return names;
}

inline std::vector<std::string> ListNames(IStorage* storage) {
    IEnumSTATSTG* enumerator = nullptr;
    if (FAILED(storage->EnumElements(0, nullptr, 0, &enumerator))) return {"<EnumElements failed>"};
    std::vector<std::string> names = Names(Drain(enumerator));
    enumerator->Release();
    return names;
}
