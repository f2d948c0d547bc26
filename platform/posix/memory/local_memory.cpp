// LocalAlloc and GlobalAlloc: fixed blocks from the C heap (a fixed block's handle is its address,
// as on Windows). Moveable blocks are never handed out.
#include <cstdlib>

#include <windows.h>

namespace {

// A block of at least one byte, so that a zero-size request still answers a distinct handle.
void* Allocate(UINT flags, SIZE_T bytes, UINT zeroFlag) {
    SIZE_T size = bytes ? bytes : 1;
    void* memory = (flags & zeroFlag) ? calloc(1, size) : malloc(size);
    if (memory == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return Allocate(flags, bytes, LMEM_ZEROINIT); }

// Answers nullptr when the block was freed, as Windows does.
HLOCAL LocalFree(HLOCAL memory) {
    free(memory);
    return nullptr;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return Allocate(flags, bytes, GMEM_ZEROINIT); }

HGLOBAL GlobalFree(HGLOBAL memory) {
    free(memory);
    return nullptr;
}
