// The order in which the platform's file system lists a folder: names compared as upper-cased
// UTF-16, code unit by code unit. Directory search and folder enumeration use it so that listings
// are stable and repeatable.
#pragma once

#include <string>

// Upper case as the file system's table has it for the letters of ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic; every other unit is its own upper case.
char16_t UpcaseUnit(char16_t unit);

// True when name a sorts before name b (both UTF-8). Names equal when upper-cased are ordered by
// their bytes so that the order stays total.
bool NameSortsBefore(const std::string& a, const std::string& b);
