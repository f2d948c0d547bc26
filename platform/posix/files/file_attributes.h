// The Windows attributes of a file system entry, as GetFileAttributesA and the directory search
// both report them.
#pragma once

#include <sys/types.h>

#include <windows.h>

// Windows attributes have no exact counterpart here: a file without owner write permission is
// read-only, and a name starting with a dot (other than "." and "..") is hidden, as the shells of both
// systems treat it. Like the attribute they stand for, both are properties of the entry, whoever asks.
// `path` is the entry's path or its bare name: only its last component counts.
DWORD AttributesFromMode(mode_t mode, const char* path);
