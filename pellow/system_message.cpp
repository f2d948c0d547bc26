// PrintSystemMessage: the system's own text for an error code, printed as it comes.
#include "pellow/pellow.h"

#include "platform/console.h"

void PrintSystemMessage(DWORD code) {
    LPSTR text = nullptr;
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    DWORD length = FormatMessageA(flags, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return;
    ConsolePrintf("%s", text);
    LocalFree(text);
}
