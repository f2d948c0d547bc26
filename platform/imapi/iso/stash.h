// The stash: a temporary file holding the bytes of staged streams that have no file of their own.
// It is unlinked as soon as it is made, so it disappears with the process whatever way that ends;
// libisofs reads it back at recording time through /proc/self/fd.
#pragma once

#include <cstdint>
#include <string>

#include <objbase.h>

struct StashedBytes {
    std::string path;  // a path that opens the stash
    uint64_t offset = 0;
    uint64_t size = 0;
};

class Stash {
public:
    Stash() = default;
    ~Stash();
    Stash(const Stash&) = delete;
    Stash& operator=(const Stash&) = delete;

    // Copies the rest of the stream into the stash. `name` names the element in diagnostics.
    HRESULT Append(IStream* stream, const std::string& name, StashedBytes* where);
    // A path that opens the stash (once something is stashed).
    std::string Path() const;
    // Forgets everything stashed (after a recording or when the staged content is cleared).
    void Clear();

private:
    HRESULT Open();

    int fd_ = -1;
    uint64_t end_ = 0;
};
