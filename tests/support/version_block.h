// Reads an executable's version resource through the platform's version calls.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

// The whole version block of the file; empty when it has none.
std::vector<BYTE> ReadVersionBlock(const char* file);
// A value of the block's US English string table ("FileVersion", "ProductName", ...); "<none>" when
// the block lacks it.
std::string VersionString(const std::vector<BYTE>& block, const std::string& name);
