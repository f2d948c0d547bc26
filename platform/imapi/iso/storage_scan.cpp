#include "platform/imapi/iso/storage_scan.h"

#include <imapi.h>

#include "platform/diagnostics.h"
#include "platform/file_system_path.h"
#include "platform/skipped_entries.h"
#include "platform/imapi/iso/joliet_rules.h"
#include "platform/imapi/wide_text.h"

namespace {

constexpr DWORD kOpenMode = STGM_READ | STGM_SHARE_EXCLUSIVE;

class Scanner {
public:
    Scanner(Stash& stash, ProgressSinks& sinks, std::vector<ScannedElement>* elements)
        : stash_(stash), sinks_(sinks), elements_(elements) {}

    // `folderPath` is the folder the storage stands for when it tells one, else "".
    HRESULT ScanFolder(IStorage* storage, int parent, const std::string& shownAs, const std::string& folderPath);
    bool FoundBadName() const { return badName_; }

private:
    HRESULT ScanElement(IStorage* storage, const STATSTG& stat, int parent, const std::string& folderShownAs,
                        const std::string& folderPath, IFolderSeek* listing);
    HRESULT ScanSubfolder(IStorage* storage, const OLECHAR* name, ScannedElement element);
    HRESULT ScanStream(IStorage* storage, const OLECHAR* name, ScannedElement element);
    void AddListedFile(const STATSTG& stat, IFolderSeek* listing, ScannedElement element);

    Stash& stash_;
    ProgressSinks& sinks_;
    std::vector<ScannedElement>* elements_;
    bool badName_ = false;
};

// The path an object of the folder storage tells, or "" for any other object.
std::string FileSystemPathOf(IUnknown* object) {
    IFileSystemPath* path = nullptr;
    if (FAILED(object->QueryInterface(IID_IFileSystemPath, reinterpret_cast<void**>(&path))) || !path) return "";
    LPCSTR text = nullptr;
    std::string result;
    if (SUCCEEDED(path->GetAbsolutePath(&text)) && text) result = text;
    path->Release();
    return result;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

HRESULT Scanner::ScanFolder(IStorage* storage, int parent, const std::string& shownAs,
                            const std::string& folderPath) {
    IEnumSTATSTG* enumerator = nullptr;
    HRESULT hr = storage->EnumElements(0, nullptr, 0, &enumerator);
    if (FAILED(hr) || !enumerator) {
        ReportDiagnostic("cannot list " + (shownAs.empty() ? std::string("the staged storage") : shownAs),
                         "storage error " + std::to_string(hr));
        return IMAPI_E_FILEACCESS;
    }
    // A folder's own listing also tells what it found about each file.
    IFolderSeek* listing = nullptr;
    if (FAILED(enumerator->QueryInterface(IID_IFolderSeek, reinterpret_cast<void**>(&listing)))) listing = nullptr;
    for (;;) {
        STATSTG stat = {};
        ULONG fetched = 0;
        hr = enumerator->Next(1, &stat, &fetched);
        if (hr != S_OK || fetched == 0) {
            hr = FAILED(hr) ? IMAPI_E_FILEACCESS : S_OK;
            break;
        }
        hr = ScanElement(storage, stat, parent, shownAs, folderPath, listing);
        CoTaskMemFree(stat.pwcsName);
        if (FAILED(hr)) break;
    }
    if (listing) listing->Release();
    enumerator->Release();
    return hr;
}

HRESULT Scanner::ScanElement(IStorage* storage, const STATSTG& stat, int parent, const std::string& folderShownAs,
                             const std::string& folderPath, IFolderSeek* listing) {
    if (sinks_.CancelRequested()) return IMAPI_E_USERABORT;
    // An entry its folder could not put on a disc is named now that it would have gone onto one.
    if (stat.type == STGTY_SKIPPED) {
        ReportSkippedEntry(stat.reserved);
        return S_OK;
    }
    ScannedElement element;
    element.parent = parent;
    element.name = NarrowFromWide(stat.pwcsName);
    const bool listed = stat.type == STGTY_STREAM && !folderPath.empty();
    if (!listed || parent < 0) element.shownAs = Join(folderShownAs, element.name);
    // A name the disc cannot hold fails the walk at its end, so that every such name is told.
    std::string why;
    if (!IsAcceptableJolietName(stat.pwcsName ? stat.pwcsName : u"", &why)) {
        ReportDiagnostic(Join(folderShownAs, element.name), why);
        badName_ = true;
        return S_OK;
    }
    element.modified = stat.mtime;
    if (stat.type == STGTY_STORAGE) return ScanSubfolder(storage, stat.pwcsName, std::move(element));
    if (listed) {
        AddListedFile(stat, listing, std::move(element));
        return S_OK;
    }
    if (stat.type == STGTY_STREAM) return ScanStream(storage, stat.pwcsName, std::move(element));
    ReportDiagnostic(element.shownAs, "skipped: neither a file nor a folder");
    return S_OK;
}

HRESULT Scanner::ScanSubfolder(IStorage* storage, const OLECHAR* name, ScannedElement element) {
    IStorage* folder = nullptr;
    HRESULT hr = storage->OpenStorage(name, nullptr, kOpenMode, nullptr, 0, &folder);
    if (FAILED(hr) || !folder) {
        ReportDiagnostic("cannot open " + element.shownAs, "storage error " + std::to_string(hr));
        return IMAPI_E_FILEACCESS;
    }
    std::string path = FileSystemPathOf(folder);
    if (!path.empty()) element.shownAs = path;
    element.kind = ScannedElement::kFolder;
    elements_->push_back(element);
    int index = static_cast<int>(elements_->size()) - 1;
    hr = ScanFolder(folder, index, element.shownAs, path);
    folder->Release();
    return hr;
}

// A file of a folder that tells its path is the file of that name in the folder, which its listing
// found readable: it is referenced without opening it, with the size the listing gave. Such a
// folder is shown by its path, so the element is shown as the file's path already (inside a
// scanned folder, that path is made from the folder's when it is needed). What else the listing
// found about the file is kept, so that laying the image out need not look at the file again.
void Scanner::AddListedFile(const STATSTG& stat, IFolderSeek* listing, ScannedElement element) {
    element.kind = ScannedElement::kFile;
    element.size = stat.cbSize.QuadPart;
    element.sizeKnown = true;
    element.factsKnown = listing && listing->FactsOf(stat.pwcsName, &element.facts) == S_OK &&
                         element.facts.size == element.size;
    elements_->push_back(std::move(element));
}

HRESULT Scanner::ScanStream(IStorage* storage, const OLECHAR* name, ScannedElement element) {
    IStream* stream = nullptr;
    HRESULT hr = storage->OpenStream(name, nullptr, kOpenMode, 0, &stream);
    if (FAILED(hr) || !stream) {
        ReportDiagnostic("cannot open " + element.shownAs, "storage error " + std::to_string(hr));
        return IMAPI_E_FILEACCESS;
    }
    std::string path = FileSystemPathOf(stream);
    if (!path.empty()) {
        element.kind = ScannedElement::kFile;
        element.shownAs = path;
    } else {
        StashedBytes stashed;
        hr = stash_.Append(stream, element.shownAs, &stashed);
        element.kind = ScannedElement::kStashed;
        element.offset = stashed.offset;
        element.size = stashed.size;
    }
    stream->Release();
    if (FAILED(hr)) return hr;
    elements_->push_back(std::move(element));
    return S_OK;
}

}  // namespace

std::string SourceOf(const std::vector<ScannedElement>& elements, const ScannedElement& element,
                     const Stash& stash) {
    if (element.kind == ScannedElement::kStashed) return stash.Path();
    return element.kind == ScannedElement::kFile ? ShownAs(elements, element) : std::string();
}

std::string ShownAs(const std::vector<ScannedElement>& elements, const ScannedElement& element) {
    if (!element.shownAs.empty() || element.parent < 0) return element.shownAs;
    return Join(elements[element.parent].shownAs, element.name);
}

HRESULT ScanStorage(IStorage* storage, Stash& stash, ProgressSinks& sinks, std::vector<ScannedElement>* elements) {
    if (!storage) return E_POINTER;
    Scanner scanner(stash, sinks, elements);
    std::string path = FileSystemPathOf(storage);
    HRESULT hr = scanner.ScanFolder(storage, -1, path, path);
    return SUCCEEDED(hr) && scanner.FoundBadName() ? IMAPI_E_BADJOLIETNAME : hr;
}
