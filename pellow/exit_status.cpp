/*
 * Turns a system error code into an exit status, replacing a code of 0 with 1.
 */
#include "pellow/exit_status.h"

int ErrorExitStatus(DWORD code) { return code != ERROR_SUCCESS ? static_cast<int>(code) : 1; }
