// On Windows the programs' <windows.h> is the system's own. The platform layer adds the two names
// that its declarations for Linux also carry, so that one source builds on both: the wide string
// literal (UTF-16 on both systems, whose wide character type differs) and the typed maker of an
// HRESULT constant from its bit pattern.
#pragma once

#include_next <windows.h>

#include <cstdint>

#define WSTR_PASTE(s) L##s
#define WSTR(s) WSTR_PASTE(s)

constexpr HRESULT MakeHResult(uint32_t bits) { return static_cast<HRESULT>(bits); }
