// Compares the bytes of staged files on the disc with their sources as they are now, in the order
// the disc holds them so that a drive reads forward. Each file is named at its first difference:
// a source that changed size or cannot be read, a block of the disc that cannot be read, or the
// first byte that differs.
#pragma once

#include <imapi.h>

#include <vector>

#include "platform/imapi/verification/disc_data_source.h"
#include "platform/imapi/verification/verification_findings.h"

// IMAPI_E_USERABORT when the progress asked to stop, else S_OK (the differences are counted apart).
HRESULT CompareContents(std::vector<ContentCheck>& checks, DiscBlocks& disc, Differences& differences,
                        VerifyCounter& counter);

// Compares `expected` with the disc's bytes from `block`; names the first difference under `path`.
// False when the progress asked to stop.
bool CompareBytesAt(const std::string& expected, int64_t block, const std::string& path, DiscBlocks& disc,
                    Differences& differences, VerifyCounter& counter);
