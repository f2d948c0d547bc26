// The new image while it is being written, and its commit in place of the old one.
//
// It is an unnamed file in the image's folder (O_TMPFILE): a run that ends in any way before the
// commit, even killed, leaves nothing behind. Only a complete image gets a name: it is linked in
// under a hidden temporary name and renamed over the image at once. A file system without unnamed
// files gets a hidden named file instead, ".<image name>.partial-XXXXXX", kept locked while written;
// such files left by a killed run are removed by the next write to the same image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

#include <imapi.h>

#include "platform/imapi/image_recorder/background_sync.h"

class ImageHold;

class TemporaryImage {
public:
    explicit TemporaryImage(const ImageHold& hold) : hold_(hold) {}
    ~TemporaryImage();
    TemporaryImage(const TemporaryImage&) = delete;
    TemporaryImage& operator=(const TemporaryImage&) = delete;

    HRESULT Create();
    // The file being written, for whatever moves the bytes in; Wrote() tells what was put there.
    int Descriptor() const { return fd_; }
    HRESULT WriteAt(const uint8_t* bytes, size_t size, uint64_t offset);
    // Safe from any thread: the run copier reports its kernel copies here too.
    void Wrote(uint64_t offset, uint64_t size);
    // Gives the image its whole length (what was never written reads as zeros).
    HRESULT SetSize(uint64_t size);
    // Makes the image durable with the permission bits it will have, so that what is read back from
    // it now is what the disc will hold.
    HRESULT Seal(mode_t permissions);
    // Seals the image (unless done) and puts it in place of the held image, which the hold then keeps;
    // the folder is synced after the rename, so that the replacement outlasts a crash.
    HRESULT Commit(ImageHold& hold);
    // What to call the file in a message.
    std::string Describe() const;

private:
    HRESULT CreateUnnamed(bool* unsupported);
    HRESULT CreateNamed();
    HRESULT GiveName();
    static HRESULT SyncFolder(const ImageHold& hold);

    const ImageHold& hold_;
    int fd_ = -1;
    bool sealed_ = false;
    std::unique_ptr<BackgroundSync> flusher_;  // while the image is written
    std::string name_;  // its name in the folder, once it has one
};

// Removes what a killed run left beside the image: hidden temporary images that no run holds.
// Called while holding the image, before a new temporary image is made.
void RemoveAbandonedTemporaryImages(const ImageHold& hold);
