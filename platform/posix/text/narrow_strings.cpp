// The narrow string functions. Text is UTF-8, so a multi-byte character is never split and only
// ASCII letters fold for case-insensitive comparison.
#include <cstring>

#include <windows.h>

namespace {
int FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
}  // namespace

int lstrlenA(LPCSTR text) { return text ? static_cast<int>(strlen(text)) : 0; }

LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int max) {
    if (destination == nullptr || source == nullptr || max <= 0) return nullptr;
    int limit = max - 1;
    int length = static_cast<int>(strnlen(source, static_cast<size_t>(limit)));
    // Back off so that a UTF-8 sequence cut by the limit is dropped whole.
    if (length == limit && source[length] != '\0') {
        int start = length;
        while (start > 0 && (static_cast<unsigned char>(source[start]) & 0xC0) == 0x80) --start;
        length = start;
    }
    memcpy(destination, source, static_cast<size_t>(length));
    destination[length] = '\0';
    return destination;
}

int lstrcmpA(LPCSTR a, LPCSTR b) {
    int result = strcmp(a ? a : "", b ? b : "");
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++x, ++y) {
        int cx = FoldAscii(*x), cy = FoldAscii(*y);
        if (cx != cy) return cx < cy ? -1 : 1;
        if (cx == 0) return 0;
    }
}
