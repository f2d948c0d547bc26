// A read-only IStream over a regular file of a folder storage.
#pragma once

#include <string>

#include <objbase.h>

// Opens the file at `path` (UTF-8, absolute); `name` is the element name that Stat reports. Never
// blocks: what is not a regular file answers STG_E_FILENOTFOUND, as a missing element would.
HRESULT OpenFileStream(const std::string& path, const std::u16string& name, DWORD mode, IStream** stream);
