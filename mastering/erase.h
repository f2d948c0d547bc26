// The full erase, a job of its own.
#pragma once

#include <imapi.h>

int EraseDisc(IDiscRecorder* recorder);
