// What has been staged for the next disc: a libisofs image tree whose files point at their sources
// (read only when the disc is recorded) and the stash that holds the bytes of other streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <objbase.h>

#include "platform/imapi/storage_scan.h"
#include "platform/imapi/stash.h"

struct Iso_Image;

class StagedImage {
public:
    StagedImage();
    ~StagedImage();
    StagedImage(const StagedImage&) = delete;
    StagedImage& operator=(const StagedImage&) = delete;

    // Stages the elements of storage at the root; with overwrite a staged element of the same
    // name is replaced, without it such an element fails the call (IMAPI_E_FILEEXISTS).
    HRESULT Add(IStorage* storage, bool overwrite, ProgressSinks& sinks);
    // Forgets everything staged.
    void Clear();

    bool Empty() const;
    // An estimate of the image's size in 2048-byte blocks (0 when nothing is staged).
    int64_t EstimatedBlocks() const;
    Iso_Image* image() const { return image_; }

private:
    HRESULT Graft(const std::vector<ScannedElement>& elements, bool overwrite, ProgressSinks& sinks);

    Iso_Image* image_ = nullptr;
    Stash stash_;
};
