// The four long-lived disc-mastering objects of a run, one reference each.
#pragma once

#include <imapi.h>

struct RunObjects {
    IDiscMaster* discMaster = nullptr;
    IJolietDiscMaster* joliet = nullptr;
    IEnumDiscRecorders* recorders = nullptr;
    IDiscRecorder* recorder = nullptr;  // empty until a recorder is selected
};

// Creates and opens the disc master, makes Joliet the active format and enumerates the recorders;
// any failure ends the run by the fail-and-exit rule.
RunObjects OpenDiscMaster();

// Releases enumerator, recorder, Joliet format and disc master, in that order, skipping empty ones.
void ReleaseRunObjects(RunObjects* objects);
