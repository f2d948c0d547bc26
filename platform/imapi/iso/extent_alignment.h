// Large files last in the image, each on a 4 KiB boundary where that lets the file system share
// extents.
//
// libisofs lays the files' bytes out one after another from the first block after the directories,
// highest sort weight first, and the images made here end with the last file's bytes. For a
// recorder that copies large files in itself (file_runs.h), the large files of staged sources are
// given the lowest weights, in an order of our own, so that they fill the image's last blocks: its
// tail (image_tail.h), which the recorder can copy in without libisofs producing it. The plan is
// only acted on once the image's directories confirm it.
//
// XFS and Btrfs share extents between files only at their 4 KiB block boundaries: a kernel copy of
// a large file becomes shared extents of the source only where the file's bytes begin on such a
// boundary in the image, that is on an even 2 KiB block. There a hidden one-block filler goes before
// each file that would otherwise begin on an odd block; where the tail begins, which decides that,
// is learned from a dry layout of the same tree (libisofs lays the image out without writing it when
// told that its output will be cancelled): the image's size less the files' blocks.
#pragma once

#include "platform/imapi/iso/image_tail.h"
#include "platform/imapi/iso/libisofs_api.h"

// Files of at least this size go last, on an even block where that is asked for: smaller ones hold
// too few whole 4 KiB blocks for a shared extent to pay for the filler. It is the smallest file run.
constexpr uint64_t kAlignedFileBytes = kSmallestFileRun;

// Gives the large files of `image` their order, and with `align` their fillers, for a layout with
// `options` (which it also tells to sort files by weight), and answers where they are planned to go;
// without `align`, the plan is anchored once the image's size is known. The plan is empty when there
// are none or the dry layout fails.
PlannedTail PlaceLargeFilesLast(IsoImage* image, IsoWriteOpts* options, bool align);
// Takes the fillers out again once the image is written.
void RemoveAlignmentFillers(IsoImage* image);
