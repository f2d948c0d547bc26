// Task memory. Enumerations hand out every element's name in task memory, and staging a large
// folder entry by entry walks the whole folder once per entry: tens of millions of names are made
// and freed at once. Small blocks therefore go back to a list of the thread that frees them and
// are handed out again from there, which costs a few instructions instead of a trip through the
// heap (whose own per-thread cache keeps only a handful of blocks of each size).
#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include <objbase.h>

#include "com/task_memory.h"

namespace {

// Each block starts with a header that tells its size class; the caller's bytes follow it, aligned
// as malloc aligns.
struct alignas(16) BlockHeader {
    size_t sizeClass;  // index into kClassBytes, or kLarge
};

constexpr size_t kClassBytes[] = {32, 64, 128, 256};
constexpr size_t kClasses = sizeof kClassBytes / sizeof kClassBytes[0];
constexpr size_t kLarge = kClasses;
// Blocks a thread keeps per class; beyond that a freed block goes back to the heap.
constexpr size_t kKeptPerClass = 256;

struct FreeBlock {
    FreeBlock* next;
};

// Plain data, so that reaching it costs no check for construction; what a thread keeps goes back to
// the heap when the thread ends, through a thread-specific key.
struct ThreadCache {
    FreeBlock* lists[kClasses];
    size_t counts[kClasses];
    bool drainsAtExit;
};

thread_local ThreadCache cache;

void Drain(void* data) {
    auto* kept = static_cast<ThreadCache*>(data);
    for (size_t c = 0; c < kClasses; ++c) {
        while (FreeBlock* block = kept->lists[c]) {
            kept->lists[c] = block->next;
            free(reinterpret_cast<BlockHeader*>(block) - 1);
        }
        kept->counts[c] = 0;
    }
}

pthread_key_t drainKey;
pthread_once_t drainKeyOnce = PTHREAD_ONCE_INIT;

void MakeDrainKey() { pthread_key_create(&drainKey, Drain); }

void DrainAtThreadExit() {
    pthread_once(&drainKeyOnce, MakeDrainKey);
    pthread_setspecific(drainKey, &cache);
    cache.drainsAtExit = true;
}

size_t ClassOf(size_t bytes) {
    for (size_t c = 0; c < kClasses; ++c)
        if (bytes <= kClassBytes[c]) return c;
    return kLarge;
}

size_t CapacityOf(const BlockHeader* header, size_t largeBytes) {
    return header->sizeClass < kClasses ? kClassBytes[header->sizeClass] : largeBytes;
}

BlockHeader* HeaderOf(void* memory) { return static_cast<BlockHeader*>(memory) - 1; }

void* Allocate(size_t bytes) {
    const size_t sizeClass = ClassOf(bytes);
    if (sizeClass < kClasses) {
        if (FreeBlock* block = cache.lists[sizeClass]) {
            cache.lists[sizeClass] = block->next;
            --cache.counts[sizeClass];
            return block;
        }
        bytes = kClassBytes[sizeClass];
    }
    auto* header = static_cast<BlockHeader*>(malloc(sizeof(BlockHeader) + bytes));
    if (header == nullptr) return nullptr;
    header->sizeClass = sizeClass;
    return header + 1;
}

}  // namespace

LPVOID CoTaskMemAlloc(SIZE_T bytes) { return Allocate(bytes ? bytes : 1); }

namespace {

__attribute__((noinline)) LPOLESTR CopyToNewBlock(const OLECHAR* text, size_t units) {
    const size_t bytes = units <= kTaskMemoryReadAhead ? kClassBytes[0] : units * sizeof(OLECHAR);
    auto* copy = static_cast<LPOLESTR>(Allocate(bytes));
    if (copy != nullptr) memcpy(copy, text, bytes);
    return copy;
}

}  // namespace

// A short name fills a kept block of the smallest class; anything else takes the slower way.
LPOLESTR TaskMemoryCopy(const OLECHAR* text, size_t units) {
    static_assert(kTaskMemoryReadAhead * sizeof(OLECHAR) == kClassBytes[0], "a short name fills the smallest block");
    FreeBlock* block = cache.lists[0];
    if (units <= kTaskMemoryReadAhead && block != nullptr) {
        cache.lists[0] = block->next;
        --cache.counts[0];
        memcpy(block, text, kClassBytes[0]);
        return reinterpret_cast<LPOLESTR>(block);
    }
    return CopyToNewBlock(text, units);
}

namespace {

__attribute__((noinline)) void FreeUnkept(LPVOID memory) {
    BlockHeader* header = HeaderOf(memory);
    const size_t sizeClass = header->sizeClass;
    if (sizeClass < kClasses && cache.counts[sizeClass] < kKeptPerClass) {
        DrainAtThreadExit();
        CoTaskMemFree(memory);
        return;
    }
    free(header);
}

}  // namespace

// The common case, a small block going back to a thread that already drains at its exit, is kept
// short; anything else takes the slower way.
void CoTaskMemFree(LPVOID memory) {
    if (memory == nullptr) return;
    const size_t sizeClass = HeaderOf(memory)->sizeClass;
    if (sizeClass < kClasses && cache.counts[sizeClass] < kKeptPerClass && cache.drainsAtExit) {
        auto* block = static_cast<FreeBlock*>(memory);
        block->next = cache.lists[sizeClass];
        cache.lists[sizeClass] = block;
        ++cache.counts[sizeClass];
        return;
    }
    FreeUnkept(memory);
}

// A large block's size is not recorded, so growing one moves it through realloc, which knows it.
LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T bytes) {
    if (memory == nullptr) return CoTaskMemAlloc(bytes);
    if (bytes == 0) bytes = 1;
    BlockHeader* header = HeaderOf(memory);
    if (header->sizeClass == kLarge && ClassOf(bytes) == kLarge) {
        auto* moved = static_cast<BlockHeader*>(realloc(header, sizeof(BlockHeader) + bytes));
        return moved ? moved + 1 : nullptr;
    }
    if (header->sizeClass < kClasses && bytes <= kClassBytes[header->sizeClass]) return memory;
    void* grown = Allocate(bytes);
    if (grown == nullptr) return nullptr;
    // Only a small block moves this way (a large one shrinking to small keeps what fits).
    const size_t kept = CapacityOf(header, bytes);
    memcpy(grown, memory, kept < bytes ? kept : bytes);
    CoTaskMemFree(memory);
    return grown;
}
