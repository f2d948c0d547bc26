// The -verify option: the disc master is asked to read the disc back after recording it and compare
// it with the staged files.
#pragma once

#include <imapi.h>

// A disc master that cannot verify ends the run through the fail-and-exit rule before anything is
// staged: a disc the user asked to have checked must not pass unchecked.
void RequestVerification(IDiscMaster* discMaster);
