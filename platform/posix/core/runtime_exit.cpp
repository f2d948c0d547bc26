#include "platform/runtime_exit.h"

#include <cstdio>
#include <cstdlib>

#include "platform/environment.h"

int ShellExitStatus(int status) {
    // exit() keeps only the low 8 bits: a failure such as 0x80040200 must not read as 0.
    if (status != 0 && (status & 0xFF) == 0) return 1;
    return status & 0xFF;
}

void RuntimeExit(int status) {
    CurrentEnvironment().BeforeExit(status);
    fflush(stdout);
    exit(ShellExitStatus(status));
}
