// Hands every collected path to the Joliet format, one selective storage each.
#pragma once

#include <imapi.h>

// Returns whether any path passed its existence test; sets RunState.addFailed for those that did not.
bool StageFileSpecs(IJolietDiscMaster* joliet);
