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

void ExpandPattern(const char* pattern) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return;  // nothing matches: nothing added, nothing said
    // The pattern's folder, made absolute the way a plain path is.
    const std::string folder = RemoveLastComponent(AbsolutePath(pattern));
    do {
        if (strcmp(entry.cFileName, ".") == 0 || strcmp(entry.cFileName, "..") == 0) continue;
        AppendPath(AppendName(folder, entry.cFileName));
    } while (FindNextFileA(search, &entry));
    FindClose(search);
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
