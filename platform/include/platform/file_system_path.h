// A private interface of the platform: the folder storage's streams and storages tell their absolute
// path through it, so that the disc-mastering engine can read files by path instead of copying them.
#pragma once

#include "objbase.h"

extern const IID IID_IFileSystemPath;

struct IFileSystemPath : IUnknown {
    // The absolute path (narrow, as the file system names it); valid while the object lives.
    virtual HRESULT GetAbsolutePath(LPCSTR* path) = 0;

protected:
    ~IFileSystemPath() = default;
};
