// Erasing the disc: the full erase, a job of its own, and the erase step both jobs share.
#pragma once

#include <imapi.h>

int EraseDisc(IDiscRecorder* recorder);

// Opens the recorder for itself, erases (fully or quickly), closes it and prints "...done"; a failing
// call ends the run with its message. Erase returns only when the disc is blank.
void EraseExclusively(IDiscRecorder* recorder, boolean full);
