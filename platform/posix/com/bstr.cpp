// BSTRs: the byte length sits in the four bytes before the text, and the text ends with a zero unit.
#include <cstdlib>
#include <cstring>

#include <objbase.h>

namespace {
UINT* Header(BSTR text) { return reinterpret_cast<UINT*>(text) - 1; }
}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > (0x7FFFFFF0u - sizeof(UINT)) / sizeof(OLECHAR)) return nullptr;
    size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
    auto* block = static_cast<UINT*>(malloc(sizeof(UINT) + bytes + sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    block[0] = static_cast<UINT>(bytes);
    BSTR result = reinterpret_cast<BSTR>(block + 1);
    if (text)
        memcpy(result, text, bytes);
    else
        memset(result, 0, bytes);
    result[length] = 0;
    return result;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) return nullptr;
    UINT length = 0;
    while (text[length] != 0) ++length;
    return SysAllocStringLen(text, length);
}

UINT SysStringLen(BSTR text) { return text ? *Header(text) / sizeof(OLECHAR) : 0; }

void SysFreeString(BSTR text) {
    if (text) free(Header(text));
}
