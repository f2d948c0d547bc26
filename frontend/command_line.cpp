// ParseCommandLine: the help test on the first argument, then every argument in order as an
// option or a file specification. The parser never fails and never reports anything.
//
// "--" ends the options, as it does for the other commands of this platform: each argument after it
// is a file specification, so that a file named "-e" can be staged instead of asking for a quick erase.
#include "frontend/command_line.h"

#include <shlwapi.h>
#include <windows.h>

#include <cstring>

#include "frontend/file_spec_expansion.h"
#include "frontend/option_table.h"
#include "records/options.h"

namespace {

// "-h", "-?", "/h" and "/?" compared on two characters, so "-help" asks for help too. The long
// forms "--help" and "--version", the first thing a user of this platform types, count whole.
bool StartsWithHelpForm(const char* argument) {
    if (strcmp(argument, "--help") == 0 || strcmp(argument, "--version") == 0) return true;
    for (const char* form : {"-h", "-?", "/h", "/?"})
        if (strncmp(argument, form, 2) == 0) return true;
    return false;
}

// Where "/" begins an absolute path, "/home/me" or an existing "/h..." entry is a file
// specification, not a help form: the slash forms ask for help only as a single component that
// names nothing. Where "/" is no path root, they are always help forms.
bool IsHelpRequest(const char* argument) {
    if (!StartsWithHelpForm(argument)) return false;
    if (argument[0] != '/' || PathIsRelativeA(argument)) return true;
    return strchr(argument + 1, '/') == nullptr && GetFileAttributesA(argument) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool ParseCommandLine(int argumentCount, char** arguments) {
    if (argumentCount < 2) return false;
    if (IsHelpRequest(arguments[1])) {
        Options.helpRequested = true;
        return true;
    }
    bool optionsEnded = false;
    for (int i = 1; i < argumentCount; ++i) {
        if (optionsEnded || arguments[i][0] != '-')
            AddFileSpec(arguments[i]);
        else if (strcmp(arguments[i], "--") == 0)
            optionsEnded = true;
        else
            ApplyOption(arguments[i]);
    }
    return true;
}
