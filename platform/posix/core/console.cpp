// Console output: each call formats its whole text first, then writes it under the stream's lock, so
// two threads never interleave inside one call.
#include "platform/console.h"
#include "platform/output_format.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/environment.h"

namespace {

bool StandardOutputIsTerminal() {
    static const bool terminal = isatty(STDOUT_FILENO) == 1;
    return terminal;
}

}  // namespace

int ConsolePrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatText(format, arguments);
    va_end(arguments);
    CurrentEnvironment().WriteOutput(text);
    return static_cast<int>(text.size());
}

void Environment::WriteOutput(const std::string& text) {
    flockfile(stdout);
    fwrite_unlocked(text.data(), 1, text.size(), stdout);
    if (StandardOutputIsTerminal()) fflush_unlocked(stdout);
    funlockfile(stdout);
}
