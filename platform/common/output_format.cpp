// The console's and the diagnostic channel's text, shared by the Linux and the Windows builds.
#include "platform/output_format.h"

#include <cstdio>

std::string FormatText(const char* format, va_list arguments) {
    // Most lines fit a small buffer on the stack; a longer one is measured there and formatted again.
    char small[512];
    va_list copy;
    va_copy(copy, arguments);
    int length = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) return std::string();
    if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
    std::string text(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(&text[0], text.size(), format, arguments);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string DiagnosticLine(const std::string& program, const std::string& what, const std::string& reason) {
    std::string line = program + ": " + what;
    if (!reason.empty()) line += ": " + reason;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    return line;
}
