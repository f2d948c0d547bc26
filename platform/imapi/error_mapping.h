// Where system errors become disc-mastering HRESULTs, for the whole engine.
#pragma once

#include <imapi.h>

// A failed file operation on a source, the stash or an image file (errno value).
HRESULT ImapiErrorFromErrno(int error);
