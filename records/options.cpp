/*
 * Defines the shared option record and resets it together with the run state.
 */
#include "records/options.h"

#include "records/run_state.h"

ProgramOptions Options;

void ResetProgramState() {
    Options = ProgramOptions();
    // An atomic member makes the struct unassignable, so its fields are reset singly.
    RunState.cancelRequested.store(false);
    RunState.addFailed = false;
}
