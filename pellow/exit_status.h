// The exit status of a path that failed with a system error.
#pragma once

#include <windows.h>

// The error code itself, so scripts can tell failures apart; never 0, which would read as success.
int ErrorExitStatus(DWORD code);
