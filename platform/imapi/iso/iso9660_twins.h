// Files and folders that meet in the plain ISO 9660 tree. libisofs gives a folder "Readme" the
// identifier README and a file "README" README.;1: different identifiers, but a reader of that
// tree alone shows both as "readme" (Linux mounted with norock,nojoliet drops the version ";1"
// with the dot before it, and maps to lower case), lists the name twice and reaches only the
// folder. The later of the two (the file: its dot sorts it after the folder) is given another
// identifier of the same length there; Joliet and Rock Ridge keep their names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Iso9660Entry {
    std::string identifier;  // as libisofs writes it: "README.;1" for a file, "README" for a folder
    bool folder = false;
};

// The name a reader of the plain tree shows for an identifier: lower case, without a version
// ";1", nor the dot before it.
std::string ReaderIso9660Name(std::string_view identifier);

// For each entry of one folder, the identifier it gets instead, or "" when it keeps its own. A file
// that a reader would show under the name of an entry before it has the end of its base (before
// the dot) replaced by the first number from 1 up that gives a name no entry of the folder shows:
// README.;1 beside the folder README becomes READM1.;1.
std::vector<std::string> RenameIso9660Twins(const std::vector<Iso9660Entry>& entries);
