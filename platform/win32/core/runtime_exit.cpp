// The run time's exit on Windows, where a process's exit code holds all 32 bits of the status.
#include "platform/runtime_exit.h"

#include <cstdio>
#include <cstdlib>

int ShellExitStatus(int status) { return status; }

void RuntimeExit(int status) {
    fflush(stdout);
    exit(status);
}
