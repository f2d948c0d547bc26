// The first half of AddData: walking an IStorage into a flat list of elements to stage, with every
// name checked and every stream that has no file of its own copied into the stash. Nothing touches
// the image until the whole walk has succeeded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <objbase.h>

#include "platform/folder_seek.h"

#include "platform/imapi/progress_sinks.h"
#include "platform/imapi/iso/stash.h"

struct ScannedElement {
    enum Kind : uint8_t { kFolder, kFile, kStashed };
    Kind kind = kFile;
    bool sizeKnown = false;  // a file's size as its folder's listing gave it
    bool factsKnown = false;  // and all of `facts` too
    int parent = -1;     // index of the folder element holding it; -1 for the storage's own elements
    std::string name;    // UTF-8
    uint64_t offset = 0; // within the stash
    uint64_t size = 0;   // within the stash, or of the file when sizeKnown
    FILETIME modified{};     // as the storage tells it; zero when it does not
    std::string shownAs; // the element as diagnostics name it; a file's shownAs is also its path
    ListedFileFacts facts;   // when factsKnown: the listing's look at the file, which layout then trusts
};
// A folder of a hundred thousand files is scanned into as many elements, all held while they are
// grafted, so an element is small: a file listed inside a scanned folder keeps no `shownAs`, which
// is its folder's path and its name, and a stashed stream's bytes are found through the stash.

// The file to read for a file or stashed element.
std::string SourceOf(const std::vector<ScannedElement>& elements, const ScannedElement& element,
                     const Stash& stash);
// The element as diagnostics name it.
std::string ShownAs(const std::vector<ScannedElement>& elements, const ScannedElement& element);

// Walks storage depth first; parents come before their children in `elements`.
HRESULT ScanStorage(IStorage* storage, Stash& stash, ProgressSinks& sinks, std::vector<ScannedElement>* elements);
