// ParseCommandLine: the help test on the first argument, then every argument in order as an
// option or a file specification. The parser never fails and never reports anything.
#include "frontend/command_line.h"

#include <windows.h>

#include <cstring>

#include "frontend/file_spec_expansion.h"
#include "frontend/option_table.h"
#include "records/options.h"

namespace {

// "-h", "-?", "/h" and "/?" compared on two characters, so "-help" asks for help too.
bool IsHelpForm(const char* argument) {
    for (const char* form : {"-h", "-?", "/h", "/?"})
        if (strncmp(argument, form, 2) == 0) return true;
    return false;
}

}  // namespace

bool ParseCommandLine(int argumentCount, char** arguments) {
    if (argumentCount < 2) return false;
    if (IsHelpForm(arguments[1])) {
        Options.helpRequested = true;
        return true;
    }
    for (int i = 1; i < argumentCount; ++i) {
        if (arguments[i][0] == '-')
            ApplyOption(arguments[i]);
        else
            AddFileSpec(arguments[i]);
    }
    return true;
}
