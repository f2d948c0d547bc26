// MultiByteToWideChar and WideCharToMultiByte: every narrow code page here is UTF-8.
#include <cstring>

#include <windows.h>

#include "text/utf.h"

namespace {

// Copies `converted` (which holds the terminator when the input did) into the caller's buffer, or
// answers the size needed when the buffer size is 0.
template <typename Char, typename String>
int Deliver(const String& converted, Char* out, int outLength) {
    int needed = static_cast<int>(converted.size());
    if (outLength == 0) return needed;
    if (out == nullptr || outLength < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(out, converted.data(), converted.size() * sizeof(Char));
    return needed;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength) {
    if (text == nullptr || length == 0 || wideLength < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t count = length < 0 ? strlen(text) + 1 : static_cast<size_t>(length);
    return Deliver(Utf8ToUtf16(text, count), wide, wideLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text, int length,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    if (wide == nullptr || wideLength == 0 || length < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t count = static_cast<size_t>(wideLength);
    if (wideLength < 0) {
        count = 0;
        while (wide[count] != 0) ++count;
        ++count;
    }
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    return Deliver(Utf16ToUtf8(wide, count), text, length);
}
