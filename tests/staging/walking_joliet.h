// A recording Joliet format whose AddData walks the storage it is given, as the disc-mastering
// engine does, and keeps what it found as a disc root: a later element replaces one of the same name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <imapi.h>
#include <windows.h>

#include "mastering/progress_events.h"
#include "platform/folder_storage_helpers.h"

class WalkingJoliet : public IJolietDiscMaster {
public:
    struct Call {
        LONG overwrite;
        std::vector<std::string> found;  // "name=content" for files, "name/" for folders, in walk order
        bool progressTextEmpty;
        ULONG referencesLeft;  // of the storage, once this call gave back the reference it took
    };
    std::vector<Call> calls;
    std::map<std::string, std::string> disc;  // top-level name -> everything found under it
    HRESULT result = S_OK;
    bool shallow = false;  // list folders without walking into them

    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTotalDataBlocks(LONG*) override { return E_NOTIMPL; }
    HRESULT GetUsedDataBlocks(LONG*) override { return E_NOTIMPL; }
    HRESULT GetDataBlockSize(LONG*) override { return E_NOTIMPL; }
    HRESULT GetJolietProperties(IPropertyStorage**) override { return E_NOTIMPL; }
    HRESULT SetJolietProperties(IPropertyStorage*) override { return E_NOTIMPL; }

    HRESULT AddData(IStorage* storage, LONG overwrite) override {
        Call call{overwrite, {}, progressText[0] == '\0', 0};
        storage->AddRef();
        IEnumSTATSTG* enumerator = nullptr;
        storage->EnumElements(0, nullptr, 0, &enumerator);
        for (const Element& element : Drain(enumerator)) {
            std::vector<std::string> found;
            Walk(storage, element, "", shallow, &found);
            std::string all;
            for (const std::string& item : found) all += item + ";";
            disc[element.name] = all;
            call.found.insert(call.found.end(), found.begin(), found.end());
        }
        enumerator->Release();
        storage->Release();
        call.referencesLeft = storage->AddRef() - 1;
        storage->Release();
        calls.push_back(call);
        return result;
    }

private:
    static void Walk(IStorage* parent, const Element& element, const std::string& prefix, bool shallow,
                     std::vector<std::string>* found) {
        std::u16string name = Wide(element.name);
        std::string path = prefix + element.name;
        if (element.type == STGTY_STREAM) {
            IStream* stream = nullptr;
            if (FAILED(parent->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
                found->push_back(path + "=<unreadable>");
                return;
            }
            char buffer[256];
            ULONG read = 0;
            stream->Read(buffer, sizeof buffer, &read);
            found->push_back(path + "=" + std::string(buffer, read));
            stream->Release();
            return;
        }
        found->push_back(path + "/");
        if (shallow) return;
        IStorage* folder = nullptr;
        if (FAILED(parent->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &folder)))
            return;
        IEnumSTATSTG* enumerator = nullptr;
        folder->EnumElements(0, nullptr, 0, &enumerator);
        for (const Element& child : Drain(enumerator)) Walk(folder, child, path + "/", shallow, found);
        enumerator->Release();
        folder->Release();
    }
};
