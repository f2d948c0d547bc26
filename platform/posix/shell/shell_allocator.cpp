// The shell's allocator: task memory behind an IMalloc, one object for the whole process.
#include <shlobj.h>
#include <windows.h>

#include "platform/com_object.h"

namespace {

class CShellAllocator final : public ComObject<ComInterface<IMalloc, IID_IMalloc>> {
public:
    CShellAllocator() : ComObject(1) {}

    void* Alloc(SIZE_T bytes) override { return CoTaskMemAlloc(bytes); }
    void* Realloc(void* memory, SIZE_T bytes) override { return CoTaskMemRealloc(memory, bytes); }
    void Free(void* memory) override { CoTaskMemFree(memory); }
    // Task memory does not record block sizes or owners: answer "unknown" as IMalloc allows.
    SIZE_T GetSize(void*) override { return static_cast<SIZE_T>(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}

private:
    // The object lives as long as the process; the count is kept only to answer as COM expects.
    void Released(LONG) override {}
};

CShellAllocator shellAllocator;

}  // namespace

HRESULT SHGetMalloc(IMalloc** allocator) {
    if (allocator == nullptr) return E_INVALIDARG;
    shellAllocator.AddRef();
    *allocator = &shellAllocator;
    return S_OK;
}
