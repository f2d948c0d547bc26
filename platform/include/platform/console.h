// The programs' console output: printf-style text to standard output.
//
// Each call's text is written whole, also when two threads print at once. On a terminal every call
// reaches the screen before it returns; redirected output is buffered and written at the latest when
// the process exits, on every exit path that goes through the run time's exit.
#pragma once

#include <string>

int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
