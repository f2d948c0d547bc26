// The staging loop: every collected path goes to the Joliet format through a selective storage over
// its parent folder that lets through only the path's last component.
#include "staging/stage_file_specs.h"

#include <new>
#include <string>

#include <shlwapi.h>
#include <windows.h>

#include "platform/console.h"
#include "platform/diagnostics.h"
#include "records/options.h"
#include "records/run_state.h"
#include "records/progress_line.h"
#include "staging/folder_binding.h"
#include "staging/selective_storage.h"

namespace {

// Wide characters of the folder buffer, the terminating zero included.
const int kFolderBufferLength = 4096;

// The path in wide characters, allocated for the length of one iteration. Memory running out here
// ends the run as any failed step does.
LPWSTR WidenPath(const char* path, ExitOnFailureRule ExitOnFailure) {
    int length = MultiByteToWideChar(CP_THREAD_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0) ExitOnFailure(E_INVALIDARG);
    auto* wide = new (std::nothrow) WCHAR[length];
    if (wide == nullptr) ExitOnFailure(E_OUTOFMEMORY);
    MultiByteToWideChar(CP_THREAD_ACP, 0, path, -1, wide, length);
    return wide;
}

void ReportUnableToAdd(const char* path) {
    ConsolePrintf("Unable to add file %s\n", path);
    RunState.addFailed = true;
}

// Whether narrow text comes back unchanged from its wide form.
bool SurvivesWidening(const std::string& text, LPCWSTR wideText) {
    int length = WideCharToMultiByte(CP_THREAD_ACP, 0, wideText, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    std::string back(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_THREAD_ACP, 0, wideText, -1, &back[0], length, nullptr, nullptr);
    back.resize(static_cast<size_t>(length) - 1);
    return back == text;
}

// A narrow path that is not valid text in the code page has no exact wide form: the folder storage
// could only look for a mangled name, so such a path is reported instead of silently staging nothing,
// and standard error says why in the words used for such an entry inside a staged folder (the code
// page of narrow text is UTF-8 on the systems this runs on).
bool WidensExactly(const std::string& path, LPCWSTR widePath, ExitOnFailureRule exitOnFailure) {
    if (SurvivesWidening(path, widePath)) return true;
    const char* name = PathFindFileNameA(path.c_str());
    LPWSTR wideName = WidenPath(name, exitOnFailure);
    const bool nameSurvives = SurvivesWidening(name, wideName);
    delete[] wideName;
    ReportDiagnostic(PrintableName(path), nameSurvives ? "a folder name in the path is not valid UTF-8; skipped"
                                                       : "name is not valid UTF-8; skipped");
    return false;
}

bool FitsFolderBuffer(LPCWSTR widePath) {
    int length = 0;
    while (widePath[length] != 0) ++length;
    return length < kFolderBufferLength;
}

// The path's folder part, cut from a copy of it in `folder` (of kFolderBufferLength characters).
void CutToFolder(LPCWSTR widePath, WCHAR* folder) {
    StrCpyW(folder, widePath);
    PathRemoveFileSpecW(folder);
}

// Whether the listing of the folder bound for the paths before this one already shows it, so that
// it needs no look of its own: the paths of a wildcard, after the first. A path that does not read
// back from its wide form exactly is not asked about, as its wide form names something else.
bool ListedInBoundFolder(const FolderBinding& binding, const std::string& path, LPCWSTR widePath) {
    if (!FitsFolderBuffer(widePath) || !SurvivesWidening(path, widePath)) return false;
    WCHAR folder[kFolderBufferLength];
    CutToFolder(widePath, folder);
    return binding.Lists(folder, PathFindFileNameW(widePath));
}

// Hands one existing path to the Joliet format; false when its folder could not be opened, which
// counts as a path that could not be added, so that a run whose paths all fail so records nothing.
// `anyStaged` is set before AddData, which may stage part of a folder before it fails. A path its
// bound folder's listing showed shares that folder and listing; any other binds its folder afresh,
// whose listing is then read again unless the folder is unchanged since it was last read.
bool StagePath(IJolietDiscMaster* joliet, LPCWSTR widePath, bool listed, FolderBinding* binding, bool* anyStaged,
               ExitOnFailureRule ExitOnFailure) {
    CSelectiveStorage storage;
    storage.AddRef();  // the loop's reference, never released: the object ends with this scope
    if (!listed) {
        WCHAR folder[kFolderBufferLength];
        CutToFolder(widePath, folder);
        if (FAILED(binding->Bind(folder))) return false;
    }
    IEnumSTATSTG* pass = binding->NewPass();
    storage.BindStorage(binding->Storage(), pass);
    if (pass) pass->Release();
    ExitOnFailure(storage.AddChosenName(PathFindFileNameW(widePath)));
    *anyStaged = true;
    ExitOnFailure(joliet->AddData(static_cast<IStorage*>(&storage), 1));
    return true;
}

}  // namespace

// A path exists when the listing of its folder, bound for the path before it, shows it; otherwise
// when the file system finds it now.
bool StageFileSpecs(IJolietDiscMaster* joliet, ExitOnFailureRule exitOnFailure) {
    bool anyStaged = false;
    FolderBinding binding;
    for (const std::string& spec : Options.fileSpecs) {
        const char* path = spec.c_str();
        ConsolePrintf("Adding %s\n", path);
        progressText[0] = '\0';
        LPWSTR widePath = WidenPath(path, exitOnFailure);
        const bool listed = ListedInBoundFolder(binding, spec, widePath);
        if ((!listed && GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) ||
            !WidensExactly(spec, widePath, exitOnFailure) || !FitsFolderBuffer(widePath)) {
            ReportUnableToAdd(path);
        } else if (!StagePath(joliet, widePath, listed, &binding, &anyStaged, exitOnFailure)) {
            ReportUnableToAdd(path);
        }
        delete[] widePath;
    }
    return anyStaged;
}
