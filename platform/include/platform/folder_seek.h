// A private interface of the platform: the enumeration of a folder storage, which hands out entries
// in NTFS name order, can skip ahead to where given names would stand in that order and tell whether
// a name is there, so that a filter looking for a few names need not walk every entry.
#pragma once

#include <cstdint>

#include "objbase.h"

// What the listing's look at a file found, exactly as the file system told it, so that whoever reads
// the file later need not look again: its size, identity, times to the nanosecond and execute bits.
struct ListedFileFacts {
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedSeconds = 0;
    int64_t changedSeconds = 0;
    uint32_t modifiedNanoseconds = 0;
    uint32_t changedNanoseconds = 0;
    bool executable = false;  // any execute bit
};

extern const IID IID_IFolderSeek;

struct IFolderSeek : IUnknown {
    // Skips forward to the first entry whose name, upper-cased as the order compares names, sorts
    // no lower than the lowest of `names` upper-cased so. Every entry that equals one of `names` with
    // letters in any case lies there or after. Never moves back; `count` 0 leaves the position.
    virtual HRESULT SkipToNames(ULONG count, const LPCOLESTR* names) = 0;
    // Whether the folder holds an entry spelled exactly `name`, whatever the enumeration's position.
    virtual HRESULT HoldsName(LPCOLESTR name, BOOL* held) = 0;
    // What the listing found about the file spelled exactly `name`; S_FALSE when the folder holds
    // no such file (a folder, a skipped entry or no entry at all).
    virtual HRESULT FactsOf(LPCOLESTR name, ListedFileFacts* facts) = 0;
    // The type the listing gave the entry spelled exactly `name`: STGTY_STREAM or STGTY_STORAGE for a
    // file or folder it found whole and readable, STGTY_SKIPPED for one it could not put on a disc;
    // S_FALSE when the folder holds no such entry.
    virtual HRESULT TypeOf(LPCOLESTR name, DWORD* type) = 0;

protected:
    ~IFolderSeek() = default;
};
