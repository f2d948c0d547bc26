/*
 * Passes the command line to PellowMain and ends the process with its result through RuntimeExit.
 */
#include <platform/runtime_exit.h>

#include "pellow/pellow.h"

int main(int argc, char** argv) { RuntimeExit(PellowMain(argc, argv)); }
