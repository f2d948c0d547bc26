// Large files last, each on a 4 KiB boundary of the image.
//
// XFS and Btrfs share extents between files only at their 4 KiB block boundaries: an image
// recorder's kernel copy of a large file (file_runs.h) becomes shared extents of the source only
// where the file's bytes begin on such a boundary in the image, that is on an even 2 KiB block.
// libisofs lays the files' bytes out one after another from the first block after the directories,
// highest sort weight first, and the images made here end with the last file's bytes. The large
// files of staged sources are given the lowest weights, in an order of our own, so that they fill
// the image's last blocks, and a hidden one-block filler goes before each that would otherwise begin
// on an odd block. Where they begin is learned from a dry layout of the same tree (libisofs lays the
// image out without writing it when told that its output will be cancelled): the image's size less
// their blocks. What that plans is the image's tail (image_tail.h), which a recorder may copy in
// without libisofs producing it; the plan is only acted on once the image's directories confirm it.
#pragma once

#include "platform/imapi/iso/image_tail.h"
#include "platform/imapi/iso/libisofs_api.h"

// Files of at least this size begin on an even block: smaller ones hold too few whole 4 KiB blocks
// for a shared extent to pay for the filler.
constexpr uint64_t kAlignedFileBytes = 64u << 10;

// Gives the large files of `image` their order and fillers for a layout with `options` (which it
// also tells to sort files by weight), and answers where they are planned to go. The plan is empty
// when there are none or the dry layout fails.
PlannedTail AlignLargeFiles(IsoImage* image, IsoWriteOpts* options);
// Takes the fillers out again once the image is written.
void RemoveAlignmentFillers(IsoImage* image);
