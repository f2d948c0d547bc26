#include "records/options.h"

ProgramOptions Options;
ProgramRunState RunState;

void ResetProgramState() {
    Options = ProgramOptions();
    RunState.cancelRequested.store(false);
    RunState.addFailed = false;
}
