// The program's entry: the whole run from command line to exit code.
#pragma once

int QuarrendMain(int argumentCount, char** arguments);
