#include "support/fake_property_bag.h"

#include <algorithm>
#include <cstring>

// ---- FakeStream ---------------------------------------------------------------------------------------

HRESULT FakeStream::Read(void* buffer, ULONG size, ULONG* read) {
    // A position at or past the end leaves nothing to read; testing first keeps the unsigned
    // subtraction from wrapping round.
    ULONG available = position < bytes.size() ? static_cast<ULONG>(bytes.size() - position) : 0;
    ULONG count = std::min(size, available);
    if (count) memcpy(buffer, bytes.data() + position, count);
    position += count;
    if (read) *read = count;
    return Call("Read", std::to_string(size));
}

HRESULT FakeStream::Write(const void* buffer, ULONG size, ULONG* written) {
    HRESULT result = Call("Write", std::to_string(size));
    if (FAILED(result)) return result;
    // Writing past the end fills the gap with zeros: with 4 bytes held and position 6, a 3-byte
    // write grows the vector to 9 and leaves bytes 4 and 5 zero.
    if (bytes.size() < position + size) bytes.resize(position + size);
    if (size) memcpy(bytes.data() + position, buffer, size);
    position += size;
    if (written) *written = size;
    return result;
}

HRESULT FakeStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
    HRESULT result = Call("Seek", std::to_string(move.QuadPart) + "," + std::to_string(origin));
    if (FAILED(result)) return result;
    // An origin other than SET or CUR counts from the end, so a move of -4 in a 10-byte stream
    // gives position 6.
    LONGLONG base = origin == STREAM_SEEK_SET ? 0
                    : origin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(position)
                                                : static_cast<LONGLONG>(bytes.size());
    position = static_cast<ULONGLONG>(base + move.QuadPart);
    if (newPosition) newPosition->QuadPart = position;
    return result;
}

// ---- Values -------------------------------------------------------------------------------------------

PROPVARIANT CopyFakeValue(const PROPVARIANT& value) {
    // The plain copy is enough for numbers; strings and interfaces need the steps below, or two
    // values would free the same pointer.
    PROPVARIANT copy = value;
    // Copying by stored length keeps null characters inside the string.
    if (value.vt == VT_BSTR && value.bstrVal)
        copy.bstrVal = SysAllocStringLen(value.bstrVal, SysStringLen(value.bstrVal));
    if ((value.vt == VT_STREAM || value.vt == VT_UNKNOWN) && value.punkVal) value.punkVal->AddRef();
    return copy;
}

void ClearFakeValue(PROPVARIANT* value) {
    if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
    if ((value->vt == VT_STREAM || value->vt == VT_UNKNOWN) && value->punkVal) value->punkVal->Release();
    // All zeros is VT_EMPTY, so clearing the value again does nothing.
    memset(value, 0, sizeof *value);
}

// ---- FakePropertyBag ----------------------------------------------------------------------------------

FakePropertyBag::~FakePropertyBag() {
    for (auto& entry : values_) ClearFakeValue(&entry.second);
}

void FakePropertyBag::Preset(const std::u16string& name, const PROPVARIANT& value) {
    auto old = values_.find(name);
    // The map holds raw structures that release nothing when overwritten, so the old value must be
    // cleared first.
    if (old != values_.end()) ClearFakeValue(&old->second);
    values_[name] = CopyFakeValue(value);
}

const PROPVARIANT& FakePropertyBag::Value(const std::u16string& name) const {
    // Static, so that the returned reference stays valid after the call.
    static const PROPVARIANT empty = {};
    auto found = values_.find(name);
    return found == values_.end() ? empty : found->second;
}

HRESULT FakePropertyBag::ReadMultiple(ULONG count, const PROPSPEC specs[], PROPVARIANT values[]) {
    std::string names;
    // Properties must be given by name: lpwstr is read without looking at the kind of the spec.
    for (ULONG i = 0; i < count; ++i) names += (i ? "," : "") + NarrowForLog(specs[i].lpwstr);
    HRESULT result = Call("ReadMultiple", names);
    if (FAILED(result)) return result;
    // A name the bag does not hold comes back as VT_EMPTY, and the result is still the one from
    // Call.
    for (ULONG i = 0; i < count; ++i) values[i] = CopyFakeValue(Value(specs[i].lpwstr));
    return result;
}

HRESULT FakePropertyBag::WriteMultiple(ULONG count, const PROPSPEC specs[], const PROPVARIANT values[],
                                       PROPID firstNewId) {
    std::string written;
    for (ULONG i = 0; i < count; ++i)
        written += (i ? "," : "") + NarrowForLog(specs[i].lpwstr) + "=" + DescribeValue(values[i]);
    HRESULT result = Call("WriteMultiple", written + ";first=" + std::to_string(firstNewId));
    if (FAILED(result)) return result;
    for (ULONG i = 0; i < count; ++i) Preset(specs[i].lpwstr, values[i]);
    return result;
}
