/*
 * Reports problems on standard error and makes text fit to appear there. ReportDiagnostic joins
 * the program's name, the subject and the reason into one line and passes it to the environment in
 * use, whose default WriteDiagnostic writes and flushes it. PrintableName and ErrnoText prepare
 * names and error numbers for such messages.
 */
#include "platform/diagnostics.h"
#include "platform/output_format.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include "platform/environment.h"
#include "text/utf.h"

namespace {

std::string ProgramName() {
    char path[4096];
    // readlink adds no terminator, so one byte is held back for the one written below.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "quarrend";
    path[length] = '\0';
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The length of the valid UTF-8 sequence at text[i], or 0 when none starts there.
size_t ValidSequenceLength(const std::string& text, size_t i) {
    size_t rest = text.size() - i;
    size_t length = 0;
    // Tries the shortest length first: the bytes C3 A9 fail at length 1 and answer 2.
    while (length < 4 && length < rest) {
        ++length;
        bool valid = false;
        Utf8ToUtf16(text.data() + i, length, &valid);
        if (valid) return length;
    }
    return 0;
}

}  // namespace

void ReportDiagnostic(const std::string& what, const std::string& reason) {
    static const std::string program = ProgramName();
    const std::string line = DiagnosticLine(program, what, reason);
    CurrentEnvironment().WriteDiagnostic(line);
}

void Environment::WriteDiagnostic(const std::string& line) {
    // One call, so that lines of two threads never mix.
    fwrite(line.data(), 1, line.size(), stderr);
    fflush(stderr);
}

std::string PrintableName(const std::string& name) {
    std::string printable;
    size_t i = 0;
    while (i < name.size()) {
        size_t length = ValidSequenceLength(name, i);
        if (length > 0) {
            printable.append(name, i, length);
            i += length;
            continue;
        }
        // An escape such as \xFF is four characters, plus the terminator.
        char escaped[5];
        snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(name[i]));
        printable += escaped;
        ++i;
    }
    return printable;
}

std::string ErrnoText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which need not lie in buffer.
    return std::string(strerror_r(error, buffer, sizeof buffer));
}
