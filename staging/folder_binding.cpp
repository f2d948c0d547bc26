#include "staging/folder_binding.h"

#include "staging/selective_storage.h"

FolderBinding::~FolderBinding() { Drop(); }

void FolderBinding::Drop() {
    if (seek_) seek_->Release();
    if (listing_) listing_->Release();
    if (storage_) storage_->Release();
    seek_ = nullptr;
    listing_ = nullptr;
    storage_ = nullptr;
    folder_.clear();
}

HRESULT FolderBinding::Bind(LPCWSTR folder) {
    Drop();
    IStorage* storage = nullptr;
    HRESULT hr = BindFolderStorage(folder, &storage);
    if (FAILED(hr)) return hr;
    storage_ = storage;
    folder_ = folder;
    IEnumSTATSTG* listing = nullptr;
    if (SUCCEEDED(storage_->EnumElements(0, nullptr, 0, &listing)) && listing) listing_ = listing;
    IFolderSeek* seek = nullptr;
    if (listing_ && SUCCEEDED(listing_->QueryInterface(IID_IFolderSeek, reinterpret_cast<void**>(&seek))) && seek)
        seek_ = seek;
    return hr;
}

bool FolderBinding::Lists(LPCWSTR folder, LPCWSTR name) const {
    if (seek_ == nullptr || folder_ != folder) return false;
    DWORD type = 0;
    return seek_->TypeOf(name, &type) == S_OK && (type == STGTY_STREAM || type == STGTY_STORAGE);
}

// Only a listing that tells what it holds (IFolderSeek) is ever asked whether it shows a path, so a
// listing that cannot be cloned serves the one path bound with it, and the next binds afresh.
IEnumSTATSTG* FolderBinding::NewPass() {
    if (listing_ == nullptr) return nullptr;
    IEnumSTATSTG* pass = nullptr;
    if (SUCCEEDED(listing_->Clone(&pass)) && pass) {
        pass->Reset();
        return pass;
    }
    pass = listing_;
    listing_ = nullptr;
    if (seek_) seek_->Release();
    seek_ = nullptr;
    return pass;
}
