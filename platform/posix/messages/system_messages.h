// The system's English texts for Win32 error codes.
#pragma once

#include <windows.h>

// The text for the code, ending in "\r\n" as Windows writes it, or nullptr when there is none.
// A Win32 error wrapped in an HRESULT (facility 7) has the text of the error it wraps.
const char* SystemMessageText(DWORD code);
