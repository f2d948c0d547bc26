// Console output on Windows: each call formats its whole text first, then writes it under the
// stream's lock, so two threads never interleave inside one call. Standard output is in text mode,
// so every "\n" leaves as carriage return and line feed, as the programs' users expect there.
#include "platform/console.h"
#include "platform/output_format.h"

#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex outputMutex;

bool StandardOutputIsConsole() {
    static const bool console = _isatty(_fileno(stdout)) != 0;
    return console;
}

}  // namespace

int ConsolePrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatText(format, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> lock(outputMutex);
    fwrite(text.data(), 1, text.size(), stdout);
    if (StandardOutputIsConsole()) fflush(stdout);
    return static_cast<int>(text.size());
}
