/*
 * Holds a boot image in memory while a program writes it and the Joliet settings read it back.
 * Reads and writes share one position, so a reader must seek to the start after writing. A mutex
 * guards the bytes and position during each call, but a seek followed by a read is two separate
 * calls.
 */
#include "platform/imapi/com/memory_stream.h"

#include <windows.h>

#include <cstring>

CMemoryStream* CMemoryStream::Create() {
    CMemoryStream* stream = new CMemoryStream();
    stream->AddRef();
    return stream;
}

std::string CMemoryStream::Contents() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

HRESULT CMemoryStream::Read(void* buffer, ULONG size, ULONG* read) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A position past the end, which Seek allows, has nothing available; subtracting directly
    // would wrap around. With 100 bytes and position 90, a read of 64 delivers 10 and returns
    // S_FALSE.
    size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    size_t count = size < available ? size : available;
    if (count) memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    if (read) *read = static_cast<ULONG>(count);
    return count < size ? S_FALSE : S_OK;
}

HRESULT CMemoryStream::Write(const void* buffer, ULONG size, ULONG* written) {
    if (written) *written = 0;
    if (size && !buffer) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    if (position_ + size > kMaxBootImageBytes) return STG_E_MEDIUMFULL;
    // Writing past the end fills the gap with zeros: 4 bytes at position 10 of an empty stream
    // make it 14 bytes long.
    if (position_ + size > bytes_.size()) bytes_.resize(position_ + size);
    if (size) memcpy(&bytes_[position_], buffer, size);
    position_ += size;
    if (written) *written = size;
    return S_OK;
}

HRESULT CMemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR)
        base = static_cast<int64_t>(position_);
    else if (origin == STREAM_SEEK_END)
        base = static_cast<int64_t>(bytes_.size());
    else if (origin != STREAM_SEEK_SET)
        return STG_E_INVALIDFUNCTION;
    int64_t target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<size_t>(target);
    if (newPosition) newPosition->QuadPart = static_cast<ULONGLONG>(target);
    return S_OK;
}

HRESULT CMemoryStream::SetSize(ULARGE_INTEGER newSize) {
    if (newSize.QuadPart > kMaxBootImageBytes) return STG_E_MEDIUMFULL;
    std::lock_guard<std::mutex> lock(mutex_);
    // The position stays where it was, so after shrinking below it the next Read delivers nothing.
    bytes_.resize(static_cast<size_t>(newSize.QuadPart));
    return S_OK;
}

HRESULT CMemoryStream::Stat(STATSTG* stat, DWORD flags) {
    if (!stat) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    // Zeroing leaves the name null, so the caller has none to free.
    memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    stat->grfMode = STGM_READWRITE;
    return S_OK;
}
