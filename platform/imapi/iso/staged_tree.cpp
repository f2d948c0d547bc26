#include "platform/imapi/iso/staged_tree.h"

#include <imapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/folder_listings.h"
#include "platform/imapi/file_runs.h"
#include "platform/imapi/iso/iso_errors.h"
#include "platform/imapi/iso/iso_library.h"
#include "platform/imapi/iso/libisofs_api.h"
#include "platform/imapi/iso/source_file_stream.h"

namespace {

// Each top-level element is built under a name no staged element can have, and takes its own
// name only once the whole subtree is in place, so that a failed or cancelled AddData leaves the
// staged content as it was. Later pending names sort first, as the elements are added.
std::string PendingName(size_t index) {
    std::string digits = std::to_string(static_cast<uint64_t>(UINT32_MAX) - index);
    return std::string("\x01pending-") + std::string(10 - digits.size(), '0') + digits;
}

// The order in which the elements are added: every folder before its contents (a parent's index
// is smaller than its children's), and the children of one folder in descending byte order of
// their names, so that libisofs, which keeps them in an ascending list, inserts each at its head.
std::vector<size_t> InsertionOrder(const std::vector<ScannedElement>& elements) {
    std::vector<size_t> order(elements.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&elements](size_t a, size_t b) {
        const ScannedElement& left = elements[a];
        const ScannedElement& right = elements[b];
        if (left.parent != right.parent) return left.parent < right.parent;
        return right.name < left.name;
    });
    return order;
}

HRESULT ReportIsoFailure(const std::string& shownAs, int result) {
    ReportIsoMessages();
    ReportDiagnostic("cannot stage " + shownAs, IsoErrorText(result));
    return ImapiErrorFromIso(result);
}

// A later element replaces an earlier one of the same name in the same folder.
void RemoveExisting(IsoDir* folder, const std::string& name) {
    IsoNode* old = nullptr;
    if (iso_dir_get_node(folder, name.c_str(), &old) == 1 && old) RemoveIsoNode(old);
}

// An empty stream has no bytes in the stash to cut out; it becomes an empty file of its own.
int AddEmptyFile(IsoDir* folder, const std::string& name, IsoNode** node) {
    unsigned char* bytes = static_cast<unsigned char*>(malloc(1));
    IsoStream* stream = nullptr;
    int result = bytes ? iso_memory_stream_new(bytes, 0, &stream) : ISO_OUT_OF_MEM;
    if (result < 0) {
        free(bytes);
        return result;
    }
    result = iso_tree_add_new_file(folder, name.c_str(), stream, reinterpret_cast<IsoFile**>(node));
    if (result < 0) iso_stream_unref(stream);
    return result;
}

// FILETIME counts 100 ns units from 1601; time_t counts seconds from 1970.
time_t UnixTime(const FILETIME& time) {
    const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const uint64_t kUnixEpoch = 116444736000000000ull;
    return ticks > kUnixEpoch ? static_cast<time_t>((ticks - kUnixEpoch) / 10000000ull) : 0;
}

// The node keeps its source's modification time (a storage that tells none leaves the node's own).
void SetNodeTimes(IsoNode* node, const FILETIME& modifiedTime) {
    const time_t modified = UnixTime(modifiedTime);
    if (!modified) return;
    iso_node_set_mtime(node, modified);
    iso_node_set_atime(node, modified);
    iso_node_set_ctime(node, modified);
}

// What a file element's stream is made from besides the element.
struct FileSources {
    const Stash& stash;
    FolderPathReuse& folderPaths;
    FileRunSlot* runs;
};

// A path cut at its last separator; false for a path that has none.
bool SplitPath(const std::string& path, std::string* folder, std::string* name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return false;
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
    return true;
}

// A file's bytes stay where they are until the disc is recorded; the stream reads them then. A file
// is referenced by its name in its folder, whose path it shares with the other files of the folder.
int NewElementStream(const std::vector<ScannedElement>& elements, const ScannedElement& element,
                     FileSources& sources, IsoStream** stream) {
    if (element.kind == ScannedElement::kStashed) {
        SourceSpan span;
        span.path = SourceOf(elements, element, sources.stash);
        span.offset = element.offset;
        span.size = element.size;
        span.wholeFile = false;
        return NewSourceFileStream(span, sources.runs, stream);
    }
    std::string folder, name;
    if (element.shownAs.empty()) {  // listed in a folder scanned with it
        folder = elements[element.parent].shownAs;
        name = element.name;
    } else if (!SplitPath(element.shownAs, &folder, &name)) {
        SourceSpan span;
        span.path = element.shownAs;
        span.size = element.size;
        return NewSourceFileStream(span, sources.runs, stream);
    }
    return NewFolderFileStream(sources.folderPaths.For(folder), name, element.size, sources.runs,
                               element.factsKnown ? &element.facts : nullptr, stream);
}

int AddSourceFile(IsoImage* image, IsoDir* folder, const std::vector<ScannedElement>& elements,
                  const ScannedElement& element, const std::string& name, FileSources& sources, IsoFile** file) {
    IsoStream* stream = nullptr;
    int result = NewElementStream(elements, element, sources, &stream);
    if (result < 0) return result;
    // A file that no listing described is looked at now, so that the staged size is right.
    if (element.kind == ScannedElement::kFile && !element.sizeKnown) result = RefreshSourceFileStream(stream);
    if (result >= 0) result = iso_image_add_new_file(image, folder, name.c_str(), stream, file);
    if (result < 0) iso_stream_unref(stream);
    return result;
}

HRESULT AddFileNode(IsoImage* image, IsoDir* folder, const std::vector<ScannedElement>& elements,
                    const ScannedElement& element, const std::string& name, FileSources& sources) {
    IsoFile* file = nullptr;
    int result = element.kind == ScannedElement::kStashed && element.size == 0
                     ? AddEmptyFile(folder, name, reinterpret_cast<IsoNode**>(&file))
                     : AddSourceFile(image, folder, elements, element, name, sources, &file);
    if (result < 0) return ReportIsoFailure(ShownAs(elements, element), result);
    if (file) SetNodeTimes(reinterpret_cast<IsoNode*>(file), element.modified);
    return S_OK;
}

// Adding to a folder makes it new again, so folders take their own times once they are filled.
void SetFolderTimes(const std::vector<ScannedElement>& elements, const std::vector<IsoDir*>& folders) {
    for (size_t i = 0; i < elements.size(); ++i)
        if (folders[i]) SetNodeTimes(reinterpret_cast<IsoNode*>(folders[i]), elements[i].modified);
}

HRESULT AddFolderNode(IsoDir* folder, const ScannedElement& element, const std::string& name, IsoDir** created) {
    int result = iso_tree_add_new_dir(folder, name.c_str(), created);
    if (result < 0) return ReportIsoFailure(element.shownAs, result);
    return S_OK;
}

void RemovePending(IsoDir* root, size_t count) {
    for (size_t i = count; i-- > 0;) RemoveExisting(root, PendingName(i));
}

// Takes a finished top-level element out of the root, under the name it is staged by.
IsoNode* TakePending(IsoDir* root, size_t index, const std::string& name) {
    IsoNode* node = nullptr;
    if (iso_dir_get_node(root, PendingName(index).c_str(), &node) != 1 || !node) return nullptr;
    TakeIsoNode(node);
    iso_node_set_name(node, name.c_str());
    return node;
}

struct TreeSize {
    int64_t fileBlocks = 0;
    int64_t folders = 0;
    int64_t recordBytes = 0;
};

void MeasureNode(IsoNode* node, TreeSize* size);

void MeasureFolder(IsoDir* folder, TreeSize* size) {
    ForEachIsoChild(folder, [size](IsoNode* node) { MeasureNode(node, size); });
}

void MeasureNode(IsoNode* node, TreeSize* size) {
    const char* name = iso_node_get_name(node);
    // A directory record in each tree: 34 bytes and the name (twice as long in UTF-16).
    size->recordBytes += 2 * 34 + 3 * static_cast<int64_t>(name ? strlen(name) : 0);
    if (iso_node_get_type(node) == LIBISO_DIR) {
        size->folders++;
        MeasureFolder(reinterpret_cast<IsoDir*>(node), size);
    } else if (iso_node_get_type(node) == LIBISO_FILE) {
        size->fileBlocks += (iso_file_get_size(reinterpret_cast<IsoFile*>(node)) + 2047) / 2048;
    }
}

}  // namespace

SharedFolderPath* FolderPathReuse::For(const std::string& folder) {
    if (last_ && last_->path == folder) return last_;
    Clear();
    last_ = NewSharedFolderPath(folder);
    return last_;
}

void FolderPathReuse::Clear() {
    if (last_) ReleaseSharedFolderPath(last_);
    last_ = nullptr;
}

StagedTree::StagedTree() : fileRuns_(new FileRunSlot()) { Clear(); }

StagedTree::~StagedTree() {
    ForgetTopLevel();
    if (image_) iso_image_unref(image_);
    fileRuns_->Release();
}

void StagedTree::ForgetTopLevel() {
    Detach();
    topLevel_.Clear();
}

void StagedTree::Clear() {
    EnsureIsoLibrary();
    ForgetTopLevel();
    if (image_) iso_image_unref(image_);
    image_ = nullptr;
    iso_image_new("", &image_);
    iso_tree_set_follow_symlinks(image_, 1);
    // ACLs and extended attributes are not written to a Joliet disc; reading them costs a call per file.
    iso_image_set_ignore_aclea(image_, 3);
    // A name libisofs would have to cut is refused instead, so that no name changes unannounced.
    iso_image_set_truncate_mode(image_, 0, 255);
    stash_.Clear();
    folderPaths_.Clear();
}

bool StagedTree::Empty() const { return topLevel_.Empty(); }

// In descending name order each element goes to the head of the root's list.
IsoImage* StagedTree::Attach() {
    if (attached_) return image_;
    // A listing kept for staging is let go, so that the recording's own tables take its place.
    ForgetFolderListings();
    IsoDir* root = iso_image_get_root(image_);
    const std::vector<IsoNode*>& kept = topLevel_.Nodes();
    for (auto node = kept.rbegin(); node != kept.rend(); ++node) iso_dir_add_node(root, *node, ISO_REPLACE_NEVER);
    attached_ = true;
    return image_;
}

// In ascending name order each element is found at the head of the list (or just behind what
// only a recording adds there).
void StagedTree::Detach() {
    if (!attached_) return;
    for (IsoNode* kept : topLevel_.Nodes()) TakeIsoNode(kept);
    attached_ = false;
}

HRESULT StagedTree::Add(IStorage* storage, bool overwrite, ProgressSinks& sinks) {
    std::vector<ScannedElement> elements;
    HRESULT hr = ScanStorage(storage, stash_, sinks, &elements);
    ReportIsoMessages();
    if (FAILED(hr)) return hr;
    return Graft(elements, overwrite, sinks);
}

HRESULT StagedTree::Graft(const std::vector<ScannedElement>& elements, bool overwrite, ProgressSinks& sinks) {
    IsoDir* root = iso_image_get_root(image_);
    std::vector<IsoDir*> folders(elements.size(), nullptr);
    FileSources sources{stash_, folderPaths_, fileRuns_};
    std::vector<size_t> topLevel;
    const LONG total = static_cast<LONG>(elements.size());
    LONG lastPercent = -1;
    HRESULT hr = S_OK;
    size_t done = 0;
    for (size_t i : InsertionOrder(elements)) {
        const ScannedElement& element = elements[i];
        IsoDir* parent = element.parent < 0 ? root : folders[element.parent];
        std::string name = element.parent < 0 ? PendingName(topLevel.size()) : element.name;
        if (element.parent < 0) topLevel.push_back(i);
        if (!parent) continue;  // inside a folder that was skipped
        RemoveExisting(parent, name);
        if (element.kind == ScannedElement::kFolder) {
            hr = AddFolderNode(parent, element, name, &folders[i]);
        } else {
            hr = AddFileNode(image_, parent, elements, element, name, sources);
        }
        ++done;
        if (SUCCEEDED(hr) && (done % 64 == 0) && sinks.CancelRequested()) hr = IMAPI_E_USERABORT;
        LONG percent = static_cast<LONG>((static_cast<int64_t>(done) * 100) / total);
        if (percent != lastPercent) sinks.AddProgress(static_cast<LONG>(done), total);
        lastPercent = percent;
        if (FAILED(hr)) break;
    }
    if (SUCCEEDED(hr) && !overwrite) {
        for (size_t index : topLevel) {
            if (topLevel_.Contains(elements[index].name)) {
                ReportDiagnostic(elements[index].shownAs, "an element of this name is already staged");
                hr = IMAPI_E_FILEEXISTS;
            }
        }
    }
    if (FAILED(hr)) {
        RemovePending(root, topLevel.size());
        return hr;
    }
    SetFolderTimes(elements, folders);
    // A later element of the same name replaces an earlier one, within one storage as across them.
    std::vector<std::pair<size_t, IsoNode*>> finished;
    for (size_t n = topLevel.size(); n-- > 0;) {
        IsoNode* node = TakePending(root, n, elements[topLevel[n]].name);
        if (node) finished.emplace_back(topLevel[n], node);
    }
    std::sort(finished.begin(), finished.end());
    std::vector<IsoNode*> nodes;
    nodes.reserve(finished.size());
    for (const auto& element : finished) nodes.push_back(element.second);
    topLevel_.Keep(std::move(nodes));
    ReportIsoMessages();
    return S_OK;
}

int64_t StagedTree::EstimatedBlocks() const {
    if (Empty()) return 0;
    TreeSize size;
    for (IsoNode* kept : topLevel_.Nodes()) MeasureNode(kept, &size);
    // System area and volume descriptors, path tables and the two root folders, then a block for
    // each folder in each tree and the directory records.
    const int64_t fixed = 16 + 3 + 4 + 2;
    return fixed + size.fileBlocks + 2 * size.folders + (size.recordBytes + 2047) / 2048;
}

