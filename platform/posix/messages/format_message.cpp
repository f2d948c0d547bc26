// FormatMessageA for system messages: the text goes into the caller's buffer, or into one that
// LocalAlloc provides when FORMAT_MESSAGE_ALLOCATE_BUFFER is given (the caller frees it with
// LocalFree). Every language is answered in English, the only one the table holds. Inserts are
// never expanded: no text the platform reports has any but ERROR_MR_MID_NOT_FOUND's own.
#include <cstring>

#include "messages/system_messages.h"

namespace {

DWORD Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// The text in a new LocalAlloc block of at least minimum bytes, stored through *(LPSTR*)buffer.
DWORD CopyToNewBuffer(const char* text, DWORD length, LPSTR buffer, DWORD minimum) {
    SIZE_T bytes = length + 1 > minimum ? length + 1 : minimum;
    auto* copy = static_cast<LPSTR>(LocalAlloc(LMEM_ZEROINIT, bytes));
    if (copy == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    memcpy(copy, text, length + 1);
    *reinterpret_cast<LPSTR*>(buffer) = copy;
    return length;
}

DWORD CopyToCallerBuffer(const char* text, DWORD length, LPSTR buffer, DWORD size) {
    if (length + 1 > size) return Fail(ERROR_INSUFFICIENT_BUFFER);
    memcpy(buffer, text, length + 1);
    return length;
}

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* arguments) {
    bool allocate = (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
    if (allocate && buffer) *reinterpret_cast<LPSTR*>(buffer) = nullptr;
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || buffer == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    const char* text = SystemMessageText(messageId);
    if (text == nullptr) return Fail(ERROR_MR_MID_NOT_FOUND);
    DWORD length = static_cast<DWORD>(strlen(text));
    return allocate ? CopyToNewBuffer(text, length, buffer, size) : CopyToCallerBuffer(text, length, buffer, size);
}
