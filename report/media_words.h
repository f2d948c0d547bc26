// The words that describe a medium in the report's media line.
#pragma once

#include <string>

#include <windows.h>

// "CD-ROM Writable Blank " and the like: the type word, then the flag words, each with its blank.
std::string DescribeMedia(LONG mediaType, LONG mediaFlags);
