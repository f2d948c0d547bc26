// Placeholder until the run sequence lands.
#include "frontend/run_sequence.h"

int QuarrendMain(int argumentCount, char** arguments) { return 0; }
