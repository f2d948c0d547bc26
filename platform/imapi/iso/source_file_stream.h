// A staged file's contents as libisofs sees them: a stream of our own that reads the source only
// when the image is written, through a SourceReader (large reads, strict checks), and holds its
// reader and buffer only while libisofs has it open, so staging costs no memory per file beyond
// where the bytes are.
#pragma once

#include <atomic>
#include <string>

#include "platform/folder_seek.h"
#include "platform/imapi/iso/libisofs_api.h"
#include "platform/imapi/iso/source_reader.h"

class FileRunSlot;

// The path of a folder whose files are staged, held once for all their streams.
struct SharedFolderPath {
    std::atomic<int> references{1};
    std::string path;
};
SharedFolderPath* NewSharedFolderPath(const std::string& path);
void ReleaseSharedFolderPath(SharedFolderPath* folder);

// A new stream with one reference for the caller. A whole file reports `span.size` until
// RefreshSourceFileStream (which iso_image_update_sizes calls for each file) reads the file again.
// `runs` is the slot of the image the stream belongs to (the stream keeps a reference): a large file
// opened while a recording has lent its ledger there is handed over as a run (file_runs.h); with
// none, the file is always read here.
int NewSourceFileStream(const SourceSpan& span, FileRunSlot* runs, IsoStream** stream);
// The same for the whole file `name` in `folder` (which the stream keeps a reference to). With
// `listed`, the folder's listing looked at the file a moment ago: the next layout takes what it
// found instead of looking again, and the file must keep that size and those times until its last
// byte is read.
int NewFolderFileStream(SharedFolderPath* folder, const std::string& name, uint64_t size, FileRunSlot* runs,
                        const ListedFileFacts* listed, IsoStream** stream);

// Reads a whole file's size, identity and modification time from the file system now (as the image
// is laid out), unless its listing's look is yet unused; the file must keep that size and time until
// its last byte is read. Answers 1, or a
// libisofs error code with a diagnostic that names the file when it is gone, unreadable or no longer
// a regular file.
int RefreshSourceFileStream(IsoStream* stream);

// Where the bytes of one of our streams are (false for any other stream).
bool SourceSpanOf(IsoStream* stream, SourceSpan* span);

// Whether libisofs's stream is one of ours.
bool IsSourceFileStream(IsoStream* stream);

// Whether the stream is one of ours over a whole file that had an execute bit when
// RefreshSourceFileStream last looked at it.
bool IsExecutableSourceFile(IsoStream* stream);
