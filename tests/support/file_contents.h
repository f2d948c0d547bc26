// Reads a file back whole, to compare what a program wrote with what was expected.
#pragma once

#include <string>

// The file's bytes; empty when it cannot be opened.
std::string ReadWholeFile(const std::string& path);
