// The system's COM declarations, after the platform's additions to <windows.h> that the
// disc-mastering declarations (imapi.h) use.
#pragma once

#include <windows.h>

#include_next <objbase.h>
