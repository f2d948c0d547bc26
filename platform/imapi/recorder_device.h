// One recorder as the engine sees it: a real optical drive (libburn) or an image recorder (a file).
// The engine's COM objects hold the same logic for both kinds and speak to the device through this.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <objbase.h>

#include "platform/imapi/file_runs.h"

// The bytes of a finished image, read in order in multiples of 2048 bytes.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual uint64_t Size() const = 0;
    // Fills up to `size` bytes (a multiple of 2048); returns the count read, 0 at the end, -1 on error.
    virtual int64_t Read(uint8_t* buffer, size_t size) = 0;
    // For a recorder that moves file runs itself (see file_runs.h): whether the block read just now
    // begins a file's run, which is then handed over. Its blocks, as read, hold no file bytes.
    virtual bool TakeFileRun(const uint8_t*, FileRun*) { return false; }
    // Tells the source that a run it handed over did not hold the bytes the image was laid out with.
    virtual void FileRunFailed() {}
    // Where the image's tail (file_runs.h) begins, in bytes; Size() when it has none.
    virtual uint64_t TailOffset() const { return Size(); }
    // Hands the tail over when the source can vouch for it (null before then, and when it never
    // can: reading then goes on through the tail). Once it is handed over the recorder reads only up
    // to TailOffset(), and the source ends there.
    virtual ImageTail* TakeTail() { return nullptr; }
};

// Called while a recording runs with the blocks written so far and the total; returns true when
// the user asked to cancel.
using WriteProgress = std::function<bool(int64_t blocksDone, int64_t blocksTotal)>;

struct MediaState {
    LONG type = 0;           // MEDIA_CDDA_CDROM and the like; 0 with flags 0 means no medium
    LONG flags = 0;          // MEDIA_BLANK, MEDIA_RW, MEDIA_WRITABLE
    int64_t freeBlocks = 0;  // blocks of 2048 bytes still writable
    int64_t capacityBlocks = 0;
};

class RecorderDevice {
public:
    virtual ~RecorderDevice() = default;
    // The path that the device map gives for this recorder's letter (device node or image file).
    virtual std::string Path() const = 0;
    virtual void DisplayNames(std::string* vendor, std::string* product, std::string* revision) const = 0;
    virtual LONG RecorderType() const = 0;  // RECORDER_CDR or RECORDER_CDRW
    // Exclusive use of the device; every HRESULT below is an IMAPI_E_* code on failure.
    virtual HRESULT Open() = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT QueryMedia(MediaState* state) = 0;
    virtual LONG MaxWriteSpeed() = 0;
    virtual HRESULT SetWriteSpeed(LONG speed) = 0;
    virtual HRESULT Erase(bool full) = 0;
    // Writes the whole source as one data track, reporting progress; IMAPI_E_USERABORT when
    // cancelled, IMAPI_E_DISCFULL when the medium is not blank or too small.
    virtual HRESULT Write(ImageSource& source, const WriteProgress& progress) = 0;
    // Asks the next Write to hold back what it wrote: ReadBack then reads the new disc, and only
    // CommitWritten puts it in place of the old one, DiscardWritten leaves the old one as it was.
    // False for a recorder whose writes cannot be held back (a drive): its disc is written at once.
    virtual bool HoldNextWrite() { return false; }
    // Puts a held write in place (S_OK when nothing is held).
    virtual HRESULT CommitWritten() { return S_OK; }
    // Lets a held write go; the disc stays as it was before it.
    virtual void DiscardWritten() {}
    // Whether Write copies file runs itself; the image then leaves large files' bytes out.
    virtual bool CopiesFileRuns() const { return false; }
    // Whether those copies can become shared extents of the files, where their bytes begin on 4 KiB
    // boundaries of what Write makes; the image is then laid out so (iso/extent_alignment.h).
    virtual bool SharesFileExtents() const { return false; }
    // Reads `count` blocks of 2048 bytes from block `first` of the disc as it was written: the image
    // file for an image recorder, the medium itself for a drive (never a cache of the system's).
    // On a failure, *blocksRead tells how many blocks came before the one that could not be read.
    virtual HRESULT ReadBack(int64_t first, int64_t count, uint8_t* buffer, int64_t* blocksRead) = 0;
    virtual HRESULT Eject() = 0;
    // How long closing the disc after the last block is likely to take, for NotifyClosingDisc.
    virtual LONG ClosingSeconds() const { return 30; }
};

// The optical drives that libburn finds, in device order.
std::vector<std::unique_ptr<RecorderDevice>> ScanOpticalDrives();
// An image recorder writing the image file at `path`.
std::unique_ptr<RecorderDevice> MakeImageRecorder(const std::string& path);
