#include "frontend/file_spec_expansion.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "frontend/absolute_path.h"
#include "platform/console.h"
#include "records/options.h"

namespace {

bool IsWildcardPattern(const char* specification) { return strpbrk(specification, "*?") != nullptr; }

void AppendPath(const std::string& path) {
    if (Options.verbose) ConsolePrintf("%s\r\n", path.c_str());
    Options.fileSpecs.push_back(path);
}

// A pattern that matches nothing (a typo, a folder that is not there) is kept as the path it spells,
// as a shell keeps it: staging then reports it as it reports any path that names nothing, instead of
// the run ending without a word, or with no more than an erased disc. So is one that matches only
// "." and "..", which are never taken.
void ExpandPattern(const char* pattern) {
    const std::string absolutePattern = AbsolutePath(pattern);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        AppendPath(absolutePattern);
        return;
    }
    const std::string folder = RemoveLastComponent(absolutePattern);
    bool anyMatch = false;
    do {
        if (strcmp(entry.cFileName, ".") == 0 || strcmp(entry.cFileName, "..") == 0) continue;
        AppendPath(AppendName(folder, entry.cFileName));
        anyMatch = true;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    if (!anyMatch) AppendPath(absolutePattern);
}

}  // namespace

void AddFileSpec(const char* specification) {
    // An empty argument names nothing; made absolute it would name the whole current folder.
    if (specification[0] == '\0')
        AppendPath(specification);
    else if (IsWildcardPattern(specification))
        ExpandPattern(specification);
    else
        AppendPath(AbsolutePath(specification));
}
