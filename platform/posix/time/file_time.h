// FILETIME values from the file system's timestamps.
#pragma once

#include <ctime>

#include <windows.h>

// A FILETIME counts 100-nanosecond intervals since 1601-01-01 UTC; times before 1601 give 0.
FILETIME FileTimeFromTimespec(const struct timespec& time);
