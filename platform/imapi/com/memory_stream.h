// A growable in-memory IStream: the writable BootImage stream that the Joliet format hands out.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <objbase.h>

#include "platform/com_object.h"

// The most the stream holds, and so the largest boot image the engine takes: far beyond any floppy
// (2.88 MB) or boot loader, and small enough to keep in memory.
constexpr uint64_t kMaxBootImageBytes = 64ull * 1024 * 1024;

class CMemoryStream : public ComObject<ComInterface<IStream, IID_IStream, IID_ISequentialStream>> {
public:
    // A new empty stream with one reference.
    static CMemoryStream* Create();

    // Everything written so far (up to the stream's size).
    std::string Contents();

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT SetSize(ULARGE_INTEGER newSize) override;
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* stat, DWORD flags) override;
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    CMemoryStream() = default;
    virtual ~CMemoryStream() = default;

    std::mutex mutex_;
    std::string bytes_;
    size_t position_ = 0;
};
