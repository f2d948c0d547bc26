// The shell's allocator: task memory behind an IMalloc, one object for the whole process.
#include <shlobj.h>
#include <windows.h>

namespace {

class CShellAllocator : public IMalloc {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMalloc)) {
            *object = static_cast<IMalloc*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives as long as the process; the count is kept only to answer as COM expects.
    ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }
    ULONG Release() override { return static_cast<ULONG>(InterlockedDecrement(&refCount_)); }

    void* Alloc(SIZE_T bytes) override { return CoTaskMemAlloc(bytes); }
    void* Realloc(void* memory, SIZE_T bytes) override { return CoTaskMemRealloc(memory, bytes); }
    void Free(void* memory) override { CoTaskMemFree(memory); }
    // Task memory does not record block sizes or owners: answer "unknown" as IMalloc allows.
    SIZE_T GetSize(void*) override { return static_cast<SIZE_T>(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}

private:
    LONG refCount_ = 1;
};

CShellAllocator shellAllocator;

}  // namespace

HRESULT SHGetMalloc(IMalloc** allocator) {
    if (allocator == nullptr) return E_INVALIDARG;
    shellAllocator.AddRef();
    *allocator = &shellAllocator;
    return S_OK;
}
