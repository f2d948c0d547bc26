// Where libisofs's results become disc-mastering HRESULTs.
#pragma once

#include <imapi.h>

// A negative libisofs result.
HRESULT ImapiErrorFromIso(int error);
