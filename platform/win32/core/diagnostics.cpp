// The diagnostic channel on Windows: "<program>: <what>: <reason>" on standard error, the program
// named by its executable file without the folder and the ".exe".
#include "platform/diagnostics.h"
#include "platform/output_format.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex diagnosticsMutex;

std::string ProgramName() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return "quarrend";
    std::string name(path, length);
    size_t separator = name.find_last_of("\\/");
    if (separator != std::string::npos) name.erase(0, separator + 1);
    if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0) name.resize(name.size() - 4);
    return name;
}

}  // namespace

void ReportDiagnostic(const std::string& what, const std::string& reason) {
    static const std::string program = ProgramName();
    const std::string line = DiagnosticLine(program, what, reason);
    std::lock_guard<std::mutex> lock(diagnosticsMutex);
    fwrite(line.data(), 1, line.size(), stderr);
    fflush(stderr);
}

// Narrow names are in the ANSI code page here, where every byte is text; only control characters
// would disturb the console, and they show as \xHH.
std::string PrintableName(const std::string& name) {
    std::string printable;
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0x20) {
            printable += c;
            continue;
        }
        char escaped[5];
        snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
        printable += escaped;
    }
    return printable;
}

std::string ErrnoText(int error) { return strerror(error); }
