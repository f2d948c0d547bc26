// Task memory as the platform's own enumerations fill it.
#pragma once

#include <cstddef>

#include <objbase.h>

// A copy of `units` UTF-16 units (the terminating zero included) in task memory, or null when
// memory runs out: an enumeration hands out every name so, one allocation and one copy each.
// `text` must be readable for kTaskMemoryReadAhead units from its start even where it is shorter,
// so that a short name is copied in one fixed-size move (the units past it land unseen in the block).
constexpr size_t kTaskMemoryReadAhead = 16;
LPOLESTR TaskMemoryCopy(const OLECHAR* text, size_t units);
