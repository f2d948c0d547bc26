/*
 * Defines the shared run state, starting with no cancel and no failure.
 */
#include "records/run_state.h"

ProgramRunState RunState;
