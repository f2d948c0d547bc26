// The run time's normal exit with a 32-bit status.
#pragma once

// Flushes standard output, runs the exit handlers and ends the process. The whole 32-bit status is
// the program's; a Linux parent sees only its low 8 bits, so a nonzero status whose low 8 bits are
// zero leaves the process as 1 instead of reading as success.
[[noreturn]] void RuntimeExit(int status);

// The status a Linux parent will see for a program status (what RuntimeExit passes to exit()).
int ShellExitStatus(int status);
