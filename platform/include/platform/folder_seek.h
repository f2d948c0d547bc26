// A private interface of the platform: the enumeration of a folder storage, which hands out entries
// in NTFS name order, can skip ahead to where given names would stand in that order and tell whether
// a name is there, so that a filter looking for a few names need not walk every entry.
#pragma once

#include "objbase.h"

extern const IID IID_IFolderSeek;

struct IFolderSeek : IUnknown {
    // Skips forward to the first entry whose name, upper-cased as the order compares names, sorts
    // no lower than the lowest of `names` upper-cased so. Every entry that equals one of `names` with
    // letters in any case lies there or after. Never moves back; `count` 0 leaves the position.
    virtual HRESULT SkipToNames(ULONG count, const LPCOLESTR* names) = 0;
    // Whether the folder holds an entry spelled exactly `name`, whatever the enumeration's position.
    virtual HRESULT HoldsName(LPCOLESTR name, BOOL* held) = 0;

protected:
    ~IFolderSeek() = default;
};
