// An image recorder's hold on its image file.
//
// The path is resolved once: the folder is opened when the hold starts and every later step names
// the image relative to that folder, so erase, examine and write all act on the same file. The
// image must be a regular file named directly: a symbolic link, a FIFO, a device or a folder at the
// image path is refused with a message naming it, never followed, opened for writing or waited on.
//
// While it is held for use, the image carries an exclusive lock (flock) that every image recorder
// asks for, so one run at a time uses the disc; Pellow's shared lock on a virtual floppy is the
// same lock. An absent image is a blank disc with nothing to lock: the hold locks it as soon as it
// exists, and a write onto it creates it empty first, so that two writers always meet at one lock.
#pragma once

#include <sys/types.h>

#include <string>

#include <imapi.h>

// Names the failure on standard error with the system's reason and answers its HRESULT.
HRESULT ReportImageFailure(const std::string& what, int error);

class ImageHold {
public:
    explicit ImageHold(std::string path);
    ~ImageHold() { Release(); }
    ImageHold(const ImageHold&) = delete;
    ImageHold& operator=(const ImageHold&) = delete;

    // kLook only opens the folder, to examine the image in passing; kUse also locks the image
    // when there is one (IMAPI_E_DEVICE_STILL_IN_USE when another recorder holds it).
    enum class Mode { kLook, kUse };
    HRESULT Start(Mode mode);
    bool Started() const { return started_; }
    // Locks an image that came into being since the hold started (a run that began writing it).
    // Every operation of a recorder in use calls this first.
    HRESULT Refresh();
    // For a write onto an absent image: creates it empty (still a blank disc) and locks it.
    HRESULT CreateBlank();
    // Ends the hold. An empty image that this hold created for a write that did not happen goes.
    void Release();

    // The image's status without following a link; *present is false when there is none. A link
    // or anything but a regular file is refused here.
    HRESULT Examine(struct stat* info, bool* present) const;
    // Whether a new image can be written here and the present one erased.
    bool Writable() const;
    // The permission bits the next image takes from the present one (never setuid, setgid or sticky).
    mode_t ImagePermissions() const;

    const std::string& Path() const { return path_; }
    const std::string& Name() const { return name_; }
    std::string FolderPath() const;
    int Folder() const { return folder_; }
    // The locked image, or -1 while there is none. Opened for writing when the user may write it;
    // otherwise WriteError() says why not.
    int Image() const { return image_; }
    int WriteError() const { return writeError_; }
    // After a new image was renamed into place: the hold keeps it, already locked by the caller.
    void Adopt(int newImage);

private:
    HRESULT OpenFolder();
    HRESULT Refuse(const struct stat& info) const;
    HRESULT OpenImage(int* fd);
    HRESULT Lock(int fd);
    bool StillNamed(int fd) const;
    void CloseImage();

    std::string path_;
    std::string name_;
    int folder_ = -1;
    int folderError_ = 0;
    int image_ = -1;
    int writeError_ = 0;
    bool started_ = false;
    bool locking_ = false;
    bool createdHere_ = false;
};
