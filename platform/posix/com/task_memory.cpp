#include <cstdlib>

#include <objbase.h>

LPVOID CoTaskMemAlloc(SIZE_T bytes) { return malloc(bytes ? bytes : 1); }

LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T bytes) { return realloc(memory, bytes ? bytes : 1); }

void CoTaskMemFree(LPVOID memory) { free(memory); }
