// Names and paths as the folder storage handles them: UTF-8 on the file system, UTF-16 in COM.
#pragma once

#include <string>

#include <objbase.h>

// The UTF-8 form of a wide name; false when it holds an unpaired surrogate, which no file system
// name can carry, so that a lookup never goes to a mangled name.
bool NarrowExactly(const OLECHAR* wide, std::string* narrow);

// A single element name: not empty, no "/", not "." or "..".
bool IsElementName(const std::string& name);

// "folder/name", with no doubled separator when the folder is "/".
std::string JoinPath(const std::string& folder, const std::string& name);

// The last component of an absolute path ("/" for the root itself).
std::string LastComponent(const std::string& path);

// An absolute path with repeated and trailing separators removed; ".." stays, since only the file
// system knows where it leads through symbolic links.
std::string TidyAbsolutePath(const std::string& path);
