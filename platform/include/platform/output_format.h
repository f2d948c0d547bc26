// The text of the programs' console output and diagnostic lines, made the same way on every system;
// each system's console.cpp and diagnostics.cpp only write it out.
#pragma once

#include <cstdarg>
#include <string>

// A printf-style format with its arguments, whatever its length ("" when the format is invalid).
// `arguments` is used up, as vsnprintf uses it.
std::string FormatText(const char* format, va_list arguments);

// "<program>: <what>: <reason>" and a line feed (no reason part when `reason` is empty), as one line:
// a line break inside a name becomes a space, so that no report splits.
std::string DiagnosticLine(const std::string& program, const std::string& what, const std::string& reason);
