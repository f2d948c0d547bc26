#include "platform/imapi/iso/source_file_stream.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>

#include "platform/diagnostics.h"
#include "platform/imapi/file_runs.h"
#include "platform/imapi/iso/iso_stream_layout.h"
#include "platform/imapi/iso/stream_read_ahead.h"


namespace {

// A staged image may hold a hundred thousand files, so what a file keeps until the image is
// written is small: the stream, its facts and its name (its folder's path is shared) or path in one
// allocation; the span and reader exist only while libisofs has the file open, and the stream's
// data pointer then points at them.
struct Opened {
    SourceSpan span;
    SourceReader reader{span};
    // Taken as a run (file_runs.h): what is read is the marker, then zeros.
    bool run = false;
    uint8_t marker[kFileRunMarkerBytes] = {};
    uint64_t given = 0;
    // Read whole and checked ahead (stream_read_ahead.h): what is read is copied from here.
    std::unique_ptr<uint8_t[]> ahead{};
};

struct SourceFile {
    uint64_t size = 0;
    // A file of a shared folder, whose `path` then holds only its name and which is read whole; or
    // any other file, read from `offset` (a range of the stash, or a whole file from 0).
    union {
        SharedFolderPath* folder;
        uint64_t offset = 0;
    };
    // Known once the file has been looked at, so that two names for one file share its bytes on the
    // disc, as libisofs does for files it reads itself.
    uint64_t inode = 0;
    // The staged image's door to the ledger of the recording that writes it (none: never a run).
    FileRunSlot* runs = nullptr;
    uint32_t device = 0;  // major and minor numbers packed as the kernel keeps them, in 32 bits
    uint32_t serial = 0;
    bool inFolder = false;
    bool wholeFile = true;
    bool identified = false;
    bool executable = false;  // any execute bit, as the file system showed it when last looked at
    // The facts are its folder listing's and no layout has used them yet: the first takes them as
    // they are, which saves a look per file; any later one looks again.
    bool listed = false;
    // The modification and status change times when last looked at, for a file read whole.
    uint32_t modifiedNanoseconds = 0;
    uint32_t changedNanoseconds = 0;
    int64_t modifiedSeconds = 0;
    int64_t changedSeconds = 0;
    char path[1];  // the rest of the allocation holds the path (or name) and its terminating zero

    ~SourceFile() {
        if (inFolder) ReleaseSharedFolderPath(folder);
        if (runs) runs->Release();
    }

    std::string FullPath() const {
        if (!inFolder) return path;
        if (!folder->path.empty() && folder->path.back() == '/') return folder->path + path;
        return folder->path + "/" + path;
    }

    SourceSpan Span() const {
        SourceSpan span;
        span.path = FullPath();
        span.offset = inFolder ? 0 : offset;
        span.size = size;
        span.wholeFile = wholeFile;
        span.stamped = identified && wholeFile;
        span.stamp.size = size;
        span.stamp.modified.tv_sec = static_cast<time_t>(modifiedSeconds);
        span.stamp.modified.tv_nsec = static_cast<long>(modifiedNanoseconds);
        span.stamp.changed.tv_sec = static_cast<time_t>(changedSeconds);
        span.stamp.changed.tv_nsec = static_cast<long>(changedNanoseconds);
        return span;
    }
};

// The stream and its file in one block, which libisofs frees with free() once FreeSource has run.
struct StreamBlock {
    IsoStream stream;
    SourceFile file;
};

IsoStream* MakeStream(const std::string& path, FileRunSlot* runs, IsoStreamIface* iface) {
    // Never less than the whole structure, which its constructor writes, for names shorter than its padding.
    const size_t fileBytes = std::max(sizeof(SourceFile), offsetof(SourceFile, path) + path.size() + 1);
    void* memory = malloc(offsetof(StreamBlock, file) + fileBytes);
    if (!memory) return nullptr;
    auto* block = static_cast<StreamBlock*>(memory);
    SourceFile* file = new (&block->file) SourceFile();
    memcpy(file->path, path.c_str(), path.size() + 1);
    file->serial = static_cast<uint32_t>(serial_id++);
    if (runs) file->runs = runs->Acquire();
    block->stream.iface = iface;
    block->stream.refcount = 1;
    block->stream.data = nullptr;  // the file while it is open (Opened)
    return &block->stream;
}

SourceFile* FileOf(IsoStream* stream) {
    return reinterpret_cast<SourceFile*>(reinterpret_cast<char*>(stream) + offsetof(StreamBlock, file));
}

Opened* OpenedOf(IsoStream* stream) { return static_cast<Opened*>(stream->data); }

void Forget(IsoStream* stream) {
    delete OpenedOf(stream);
    stream->data = nullptr;
}

int IsoErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return static_cast<int>(ISO_FILE_DOESNT_EXIST);
        case EACCES:
        case EPERM:
            return static_cast<int>(ISO_FILE_ACCESS_DENIED);
        default:
            return static_cast<int>(ISO_FILE_ERROR);
    }
}

// A large file, when the recorder moves files itself, is checked now and handed over as a run.
bool OpenAsRun(FileRunSlot& runs, Opened& opened) {
    FileRun run;
    if (!opened.reader.OpenRun(&run)) return false;
    opened.run = runs.Register(std::move(run), opened.marker);
    return opened.run || opened.reader.Open();
}

int OpenSource(IsoStream* stream) {
    SourceFile* file = FileOf(stream);
    Forget(stream);
    Opened* opened = new (std::nothrow) Opened{file->Span()};
    if (!opened) return static_cast<int>(ISO_OUT_OF_MEM);
    stream->data = opened;
    const bool asRun = file->runs && file->runs->Wants(file->size);
    if (!asRun && file->runs) {
        StreamReadAhead* ahead = file->runs->ReadAhead();
        if (ahead && ahead->Take(stream, &opened->ahead)) return 1;
    }
    if (asRun ? OpenAsRun(*file->runs, *opened) : opened->reader.Open()) return 1;
    Forget(stream);
    return static_cast<int>(ISO_FILE_READ_ERROR);
}

int ReadRun(Opened& opened, void* buffer, size_t count) {
    const uint64_t left = opened.span.size - opened.given;
    if (count > left) count = static_cast<size_t>(left);
    memset(buffer, 0, count);
    if (opened.given < kFileRunMarkerBytes) {
        size_t piece = std::min<size_t>(count, kFileRunMarkerBytes - static_cast<size_t>(opened.given));
        memcpy(buffer, opened.marker + opened.given, piece);
    }
    opened.given += count;
    return static_cast<int>(count);
}

int ReadAhead(Opened& opened, void* buffer, size_t count) {
    const uint64_t left = opened.span.size - opened.given;
    if (count > left) count = static_cast<size_t>(left);
    memcpy(buffer, opened.ahead.get() + opened.given, count);
    opened.given += count;
    return static_cast<int>(count);
}

int CloseSource(IsoStream* stream) {
    Forget(stream);
    return 1;
}

off_t SizeOfSource(IsoStream* stream) { return static_cast<off_t>(FileOf(stream)->size); }

int ReadSource(IsoStream* stream, void* buffer, size_t count) {
    Opened* opened = OpenedOf(stream);
    if (!opened) return static_cast<int>(ISO_FILE_NOT_OPENED);
    if (opened->run) return ReadRun(*opened, buffer, count);
    if (opened->ahead) return ReadAhead(*opened, buffer, count);
    int64_t read = opened->reader.Read(buffer, count);
    return read < 0 ? static_cast<int>(ISO_FILE_READ_ERROR) : static_cast<int>(read);
}

int IsRepeatable(IsoStream*) { return 1; }

void IdentifySource(IsoStream* stream, unsigned int* fsId, dev_t* deviceId, ino_t* inodeId) {
    *fsId = 0;
    *deviceId = 0;
    *inodeId = FileOf(stream)->serial;
}

void FreeSource(IsoStream* stream) {
    Forget(stream);
    FileOf(stream)->~SourceFile();
}

IsoStream* NoInputStream(IsoStream*, int) { return nullptr; }

// Identified files are ordered by identity; anything else is only ever equal to itself.
int CompareSources(IsoStream* first, IsoStream* second) {
    auto key = [](IsoStream* stream) {
        const SourceFile* file = FileOf(stream);
        if (file->identified) return std::make_tuple(0, static_cast<uint64_t>(file->device), file->inode);
        return std::make_tuple(1, uint64_t{0}, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(stream)));
    };
    auto a = key(first);
    auto b = key(second);
    return a < b ? -1 : b < a ? 1 : 0;
}

void TakeFacts(const ListedFileFacts& facts, SourceFile* file) {
    file->size = facts.size;
    file->device = (major(facts.device) << 20) | (minor(facts.device) & 0xfffff);
    file->inode = facts.inode;
    file->identified = true;
    file->executable = facts.executable;
    file->modifiedSeconds = facts.modifiedSeconds;
    file->modifiedNanoseconds = facts.modifiedNanoseconds;
    file->changedSeconds = facts.changedSeconds;
    file->changedNanoseconds = facts.changedNanoseconds;
    file->listed = true;
}

IsoStreamIface kSourceFileInterface = {
    3,  // update_size, get_input_stream and cmp_ino; no clone_stream
    {'u', 's', 'e', 'r'},
    OpenSource,
    CloseSource,
    SizeOfSource,
    ReadSource,
    IsRepeatable,
    IdentifySource,
    FreeSource,
    RefreshSourceFileStream,
    NoInputStream,
    CompareSources,
    nullptr,
};

}  // namespace

int NewSourceFileStream(const SourceSpan& span, FileRunSlot* runs, IsoStream** stream) {
    IsoStream* created = MakeStream(span.path, runs, &kSourceFileInterface);
    if (!created) return static_cast<int>(ISO_OUT_OF_MEM);
    SourceFile* file = FileOf(created);
    file->offset = span.offset;
    file->size = span.size;
    file->wholeFile = span.wholeFile;
    *stream = created;
    return 1;
}

int NewFolderFileStream(SharedFolderPath* folder, const std::string& name, uint64_t size, FileRunSlot* runs,
                        const ListedFileFacts* listed, IsoStream** stream) {
    IsoStream* created = MakeStream(name, runs, &kSourceFileInterface);
    if (!created) return static_cast<int>(ISO_OUT_OF_MEM);
    SourceFile* file = FileOf(created);
    file->size = size;
    file->folder = folder;
    file->inFolder = true;
    if (listed) TakeFacts(*listed, file);
    folder->references.fetch_add(1, std::memory_order_relaxed);
    *stream = created;
    return 1;
}

SharedFolderPath* NewSharedFolderPath(const std::string& path) {
    auto* folder = new SharedFolderPath;
    folder->path = path;
    return folder;
}

void ReleaseSharedFolderPath(SharedFolderPath* folder) {
    if (folder->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete folder;
}

int RefreshSourceFileStream(IsoStream* stream) {
    SourceFile* file = FileOf(stream);
    if (!file->wholeFile) return 1;  // a range of the stash keeps its size
    if (file->listed) {
        file->listed = false;
        return 1;
    }
    struct stat info;
    const std::string path = file->FullPath();
    if (stat(path.c_str(), &info) != 0) {
        int error = errno;
        ReportDiagnostic("cannot read " + path, ErrnoText(error));
        return IsoErrorFromErrno(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ReportDiagnostic("cannot read " + path, "not a regular file");
        return static_cast<int>(S_ISDIR(info.st_mode) ? ISO_FILE_IS_DIR : ISO_FILE_ERROR);
    }
    file->size = static_cast<uint64_t>(info.st_size);
    file->device = (major(info.st_dev) << 20) | (minor(info.st_dev) & 0xfffff);
    file->inode = static_cast<uint64_t>(info.st_ino);
    file->identified = true;
    file->executable = (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    file->modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    file->modifiedNanoseconds = static_cast<uint32_t>(info.st_mtim.tv_nsec);
    file->changedSeconds = static_cast<int64_t>(info.st_ctim.tv_sec);
    file->changedNanoseconds = static_cast<uint32_t>(info.st_ctim.tv_nsec);
    return 1;
}

bool SourceSpanOf(IsoStream* stream, SourceSpan* span) {
    if (!IsSourceFileStream(stream)) return false;
    *span = FileOf(stream)->Span();
    return true;
}

bool IsSourceFileStream(IsoStream* stream) { return stream && stream->iface == &kSourceFileInterface; }

bool IsExecutableSourceFile(IsoStream* stream) { return IsSourceFileStream(stream) && FileOf(stream)->executable; }
