// The folder storage the staging loop bound last, kept for the paths after it in the same folder.
//
// A wildcard's matches all stand in one folder, and each is staged through a selective storage over
// it: bound afresh for each, the folder would be parsed, opened, checked and its listing validated
// once per match. Kept, it is looked at once for all of them, and its listing, read once, is both
// what each match's storage filters and what tells that a match is there.
#pragma once

#include <string>

#include <objbase.h>

#include "platform/folder_seek.h"

class FolderBinding {
public:
    FolderBinding() = default;
    ~FolderBinding();
    FolderBinding(const FolderBinding&) = delete;
    FolderBinding& operator=(const FolderBinding&) = delete;

    // Binds `folder` afresh (BindFolderStorage) and lists it; answers the bind's result. On failure
    // nothing stays bound.
    HRESULT Bind(LPCWSTR folder);
    // Whether `folder` is the one bound and its listing shows `name`, spelled exactly so, as a file or
    // folder it found whole and readable: the path is then there as far as that listing tells.
    bool Lists(LPCWSTR folder, LPCWSTR name) const;

    IStorage* Storage() const { return storage_; }
    // A pass over the bound folder's listing from its start, for one path's storage (the caller
    // releases it): a clone, which shares the listing; the listing itself, once, when it cannot be
    // cloned; none when the folder could not be listed, and the storage is to list it itself.
    IEnumSTATSTG* NewPass();

private:
    void Drop();

    std::basic_string<WCHAR> folder_;
    IStorage* storage_ = nullptr;
    IEnumSTATSTG* listing_ = nullptr;  // kept at its start
    IFolderSeek* seek_ = nullptr;      // of listing_, when it tells
};
