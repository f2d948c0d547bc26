/*
 * Compares a planned layout of the image's last files with the directory records that really pass
 * by. AnchorAtEnd fixes the plan's block range, Pass hands the directory blocks to the tree walk,
 * and Note collects the block and size of each file record that points into the range. Confirmed
 * then matches the two. Anchoring has to come before the first Pass, since Note filters by that
 * range.
 */
#include "platform/imapi/iso/image_tail.h"

#include <utility>

PlannedTail::PlannedTail(uint64_t firstBlock, uint64_t endBlock, std::vector<TailFile> files, bool anchored)
    : firstBlock_(firstBlock), endBlock_(endBlock), anchored_(anchored), files_(std::move(files)) {}

void PlannedTail::AnchorAtEnd(uint64_t imageBlocks) {
    if (anchored_) return;
    anchored_ = true;
    // Without this check the subtraction below would wrap; an emptied plan is never confirmed.
    if (endBlock_ > imageBlocks) {
        files_.clear();
        return;
    }
    // A plan for blocks 0 to 10 in a 100-block image shifts by 90, so its file at block 4 moves to
    // 94.
    const uint64_t shift = imageBlocks - endBlock_;
    firstBlock_ += shift;
    endBlock_ += shift;
    for (TailFile& file : files_) file.block += shift;
}

void PlannedTail::Pass(uint64_t offset, uint8_t* buffer, size_t count) {
    // The directories all come before the first file's bytes, so before the tail.
    if (files_.empty() || offset >= firstBlock_ * iso9660_record::kBlockBytes) return;
    walk_.Pass(offset, buffer, count, [this](const std::string&, uint8_t* record) { Note(record); });
}

void PlannedTail::Note(const uint8_t* record) {
    using namespace iso9660_record;
    if (IsDirectory(record)) return;
    const uint64_t block = Extent(record);
    if (block < firstBlock_ || block >= endBlock_) return;
    if (record[kFlagsAt] & kMultiExtentFlag) mismatched_ = true;
    // Several records may name one block, provided their sizes agree.
    auto [at, added] = recorded_.emplace(block, Size(record));
    if (!added && at->second != Size(record)) mismatched_ = true;
}

bool PlannedTail::Confirmed(uint64_t imageBlocks) const {
    // With equal counts, finding each planned block below also rules out unplanned ones.
    if (files_.empty() || !anchored_ || mismatched_ || imageBlocks != endBlock_ || recorded_.size() != files_.size())
        return false;
    for (const TailFile& file : files_) {
        auto at = recorded_.find(file.block);
        if (at == recorded_.end() || at->second != file.span.size) return false;
    }
    return true;
}

uint64_t PlannedTail::FileOffset(size_t file) const { return files_[file].block * iso9660_record::kBlockBytes; }

const FileStamp* PlannedTail::FileStampAt(size_t file) const {
    const SourceSpan& span = files_[file].span;
    return span.stamped ? &span.stamp : nullptr;
}

bool PlannedTail::Open(size_t file, FileRun* run) {
    SourceReader reader(files_[file].span);
    return reader.OpenRun(run);
}
