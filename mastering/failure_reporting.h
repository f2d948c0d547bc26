// Readable messages for the disc-mastering error codes, and the fail-and-exit rule.
#pragma once

#include <objbase.h>

struct HResultMessage {
    HRESULT code;
    const char* message;
};

// The 33 IMAPI error codes in order, then the engine's own.
extern const HResultMessage HResultMessageTable[34];

// Prints the table's message for hr, or "Error occured: %08x"; true when hr is in the table.
bool PrintImapiError(HRESULT hr);

// The fail-and-exit rule: a failing hr is reported and ends the process with hr as its status.
void ExitOnFailure(HRESULT hr);
