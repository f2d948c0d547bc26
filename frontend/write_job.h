// The writing path of a run: optional quick erase, disc properties, staging and recording.
#pragma once

#include "frontend/run_objects.h"

// Runs the path to its end and returns the exit code (1 when a file specification was missing).
// Releases the run's objects on every ending it returns from.
int WriteDiscJob(RunObjects* objects);
