// The tail of an image whose large files libisofs lays out last (extent_alignment.h): where each
// goes, worked out before libisofs writes anything, and vouched for only once the directories of
// the plain ISO 9660 tree have gone by and put every one of them exactly there. Only then may a
// recorder take the tail (file_runs.h) and libisofs be stopped before it produces those blocks: a
// tail taken on a guess would put one file's bytes where another's belong.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/imapi/file_runs.h"
#include "platform/imapi/iso/iso9660_tree_walk.h"
#include "platform/imapi/iso/source_reader.h"

// A file of the tail: its bytes, and the block where they begin.
struct TailFile {
    SourceSpan span;
    uint64_t block = 0;
};

class PlannedTail : public ImageTail {
public:
    PlannedTail() = default;
    // Files in the order of their blocks, from `firstBlock` to `endBlock` (the image's end), with
    // nothing but zeros between them. A plan not `anchored` counts its blocks from the tail's start
    // until AnchorAtEnd places it.
    PlannedTail(uint64_t firstBlock, uint64_t endBlock, std::vector<TailFile> files, bool anchored = true);
    // Places a plan not yet anchored at the end of an image of `imageBlocks` blocks.
    void AnchorAtEnd(uint64_t imageBlocks);

    bool Empty() const { return files_.empty(); }
    uint64_t FirstBlock() const { return firstBlock_; }
    uint64_t EndBlock() const { return endBlock_; }

    // Passes the image's bytes as they are read (whole blocks from `offset`, in order), noting where
    // the records of the plain ISO 9660 tree put their files.
    void Pass(uint64_t offset, uint8_t* buffer, size_t count);
    // Whether the image, of `imageBlocks` blocks, holds the tail as planned: it ends where the tail
    // does, every file of the tail has a record with its block and size, and no other file has a
    // record that points into the tail.
    bool Confirmed(uint64_t imageBlocks) const;

    size_t Files() const override { return files_.size(); }
    uint64_t FileOffset(size_t file) const override;
    uint64_t FileBytes(size_t file) const override { return files_[file].span.size; }
    const FileStamp* FileStampAt(size_t file) const override;
    bool Open(size_t file, FileRun* run) override;

private:
    void Note(const uint8_t* record);

    uint64_t firstBlock_ = 0;
    uint64_t endBlock_ = 0;
    bool anchored_ = true;
    std::vector<TailFile> files_;
    Iso9660TreeWalk walk_;
    std::map<uint64_t, uint64_t> recorded_;  // the size recorded for each block in the tail
    bool mismatched_ = false;                // one block with two sizes, or a file in several extents
};
