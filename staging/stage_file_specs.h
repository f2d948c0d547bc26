// Hands every collected path to the Joliet format, one selective storage each.
#pragma once

#include <imapi.h>

// What ends the run when a step fails (the caller's fail-and-exit rule: report hr, exit with it).
using ExitOnFailureRule = void (*)(HRESULT hr);

// Returns whether any path passed its existence test; sets RunState.addFailed for those that did not.
bool StageFileSpecs(IJolietDiscMaster* joliet, ExitOnFailureRule exitOnFailure);
