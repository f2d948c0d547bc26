// The full erase: a job of its own, run instead of everything else.
#include <platform/console.h>

#include "mastering/erase.h"
#include "mastering/failure_reporting.h"

int EraseDisc(IDiscRecorder* recorder) {
    ConsolePrintf("\nErasing disk. This could take from 10-15 min up to an hour depending on the recorder...\n");
    EraseExclusively(recorder, TRUE);
    return 0;
}

void EraseExclusively(IDiscRecorder* recorder, boolean full) {
    ExitOnFailure(recorder->OpenExclusive());
    ExitOnFailure(recorder->Erase(full));
    ExitOnFailure(recorder->Close());
    ConsolePrintf("...done\n");
}
