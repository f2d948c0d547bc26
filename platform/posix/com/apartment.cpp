// COM initialisation is counted per thread: the first CoInitialize of a thread answers S_OK, every
// further one S_FALSE, and each must be matched by a CoUninitialize.
#include <objbase.h>

namespace {
thread_local int initialisations = 0;
}

HRESULT CoInitialize(LPVOID reserved) {
    if (reserved != nullptr) return E_INVALIDARG;
    return initialisations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (initialisations > 0) --initialisations;
}
