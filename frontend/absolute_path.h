// Turning what the user typed into absolute paths, in the platform's MAX_PATH path buffer.
//
// A path that does not fit the buffer is never cut into a shorter one that names something else:
// it is put together at full length instead (current folder and typed text joined as they are), so
// that staging either finds that very entry or reports it as missing.
#pragma once

#include <string>

// The absolute form of a typed path: relative ones below the current folder, absolute ones
// canonicalised.
std::string AbsolutePath(const char* typed);
// The path with its last component removed.
std::string RemoveLastComponent(const std::string& path);
// The path with one name appended below it.
std::string AppendName(const std::string& folder, const char* name);
