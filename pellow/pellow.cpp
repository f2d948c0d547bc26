// Placeholder until the grabber lands.
#include "pellow/pellow.h"

int PellowMain(int argumentCount, char** arguments) { return 0; }
void PrintSystemMessage(DWORD code) {}
