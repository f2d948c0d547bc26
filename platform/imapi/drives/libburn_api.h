// The one way our files include libburn. Under C++ its declarations live in namespace burn; the
// header needs the fixed-width integer types first, and track sizes beyond 2 GB need a 64-bit off_t.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <libburn/libburn.h>

static_assert(sizeof(off_t) == 8, "libburn needs a 64-bit off_t");
