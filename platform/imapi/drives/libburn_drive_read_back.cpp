// Reading the medium back through the drive, for a verification after writing. libburn reads with
// the drive's own commands, so the blocks come from the disc and not from the kernel's cache of the
// block device, which may still hold what an earlier disc showed.
#include <imapi.h>

#include "platform/imapi/drives/libburn_drive.h"

namespace {

constexpr off_t kBlockBytes = 2048;
// Bit 1: no message of libburn's for a read error, which the caller names with its block.
constexpr int kQuietReadErrors = 2;

}  // namespace

HRESULT LibburnDrive::ReadBack(int64_t first, int64_t count, uint8_t* buffer, int64_t* blocksRead) {
    *blocksRead = 0;
    std::lock_guard<std::mutex> lock(slot_->Mutex());
    DriveUse use(*slot_, GrabMode::kUse);
    if (FAILED(use.Result())) return use.Result();
    off_t got = 0;
    // On an error libburn tries again block by block, so that the count ends at the bad block.
    int result = burn::burn_read_data(slot_->Drive(), static_cast<off_t>(first) * kBlockBytes,
                                      reinterpret_cast<char*>(buffer), static_cast<off_t>(count) * kBlockBytes, &got,
                                      kQuietReadErrors);
    slot_->ReportMessages();
    *blocksRead = static_cast<int64_t>(got / kBlockBytes);
    if (result == 1 && *blocksRead >= count) return S_OK;
    if (*blocksRead > count) *blocksRead = count;
    return IMAPI_E_DISCINFO;
}
