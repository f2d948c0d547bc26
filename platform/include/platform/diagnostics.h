// The platform's diagnostic channel: what an HRESULT cannot say goes to standard error, one line
// each, "<program>: <what>: <reason>". The programs' own output stays on standard output.
#pragma once

#include <string>

void ReportDiagnostic(const std::string& what, const std::string& reason);

// A name for a diagnostic line: bytes that are not valid UTF-8 show as \xHH instead of garbling
// the terminal.
std::string PrintableName(const std::string& name);

// The text of an errno value, for the reason part.
std::string ErrnoText(int error);
