// What has been staged for the next disc: a libisofs image tree whose files point at their sources
// (read only when the disc is recorded) and the stash that holds the bytes of other streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <objbase.h>

#include "platform/imapi/iso/joliet_names.h"
#include "platform/imapi/iso/storage_scan.h"
#include "platform/imapi/iso/stash.h"
#include "platform/imapi/iso/top_level_elements.h"

struct Iso_Image;
struct Iso_Node;
struct SharedFolderPath;
class FileRunSlot;

// The shared path of the folder whose files are being grafted. Files come folder by folder (a
// folder's listing, or a wildcard's matches staged one by one), so the path made last is reused
// for as long as the folder stays the same.
class FolderPathReuse {
public:
    FolderPathReuse() = default;
    ~FolderPathReuse() { Clear(); }
    FolderPathReuse(const FolderPathReuse&) = delete;
    FolderPathReuse& operator=(const FolderPathReuse&) = delete;

    // Borrowed: a stream made with it takes a reference of its own.
    SharedFolderPath* For(const std::string& folder);
    void Clear();

private:
    SharedFolderPath* last_ = nullptr;
};

class StagedTree {
public:
    StagedTree();
    ~StagedTree();
    StagedTree(const StagedTree&) = delete;
    StagedTree& operator=(const StagedTree&) = delete;

    // Stages the elements of storage at the root; with overwrite a staged element of the same
    // name is replaced, without it such an element fails the call (IMAPI_E_FILEEXISTS).
    HRESULT Add(IStorage* storage, bool overwrite, ProgressSinks& sinks);
    // Forgets everything staged.
    void Clear();

    bool Empty() const;
    // An estimate of the image's size in 2048-byte blocks (0 when nothing is staged).
    int64_t EstimatedBlocks() const;

    // The image with every staged element in its root, for one recording; Detach takes them out
    // again. Between the two, nothing may be added.
    Iso_Image* Attach();
    void Detach();
    Iso_Image* image() const { return image_; }
    // Where the recording that writes this image lends its file-run ledger to the image's streams.
    FileRunSlot& fileRuns() { return *fileRuns_; }
    // Joliet-only copies of case twins made for the recording under way; taken away before Detach.
    std::vector<JolietCopy>& jolietCopies() { return jolietCopies_; }

private:
    HRESULT Graft(const std::vector<ScannedElement>& elements, bool overwrite, ProgressSinks& sinks);
    void ForgetTopLevel();

    Iso_Image* image_ = nullptr;
    FileRunSlot* fileRuns_;
    TopLevelElements topLevel_;
    FolderPathReuse folderPaths_;
    bool attached_ = false;
    std::vector<JolietCopy> jolietCopies_;
    Stash stash_;
};
