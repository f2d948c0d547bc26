// The program's entry: command line, then the one job the options ask for, then the exit code.
#include "frontend/run_sequence.h"

#include <windows.h>

#include "frontend/command_line.h"
#include "frontend/console_texts.h"
#include "frontend/run_objects.h"
#include "frontend/write_job.h"
#include "mastering/erase.h"
#include "mastering/failure_reporting.h"
#include "mastering/progress_events.h"
#include "mastering/recorder_selection.h"
#include "mastering/service_preparation.h"
#include "records/options.h"
#include "report/recorder_report.h"

namespace {

// The label defaults to today's date (UTC), so that every disc gets a distinct, sortable name.
void WriteDateLabel() {
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    wsprintfA(Options.volumeLabel, "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
}

// The full erase comes before everything else, and runs without the console handler.
int FullEraseJob(RunObjects* objects) {
    int status = EraseDisc(objects->recorder);
    ReleaseRunObjects(objects);
    return status;
}

// A report that fails (a recorder another run holds, say) says so as every failed step of a run
// does, with the code's message, instead of ending with its status alone.
int ReportJob(RunObjects* objects) {
    HRESULT result = PrintRecorderInfo(objects->recorder, objects->discMaster, objects->joliet, Options.verbose);
    if (FAILED(result)) PrintImapiError(result);
    ReleaseRunObjects(objects);
    return result;
}

// Exactly one job: full erase, else the report, else writing (with its optional quick erase).
int RunJob(RunObjects* objects) {
    if (Options.fullErase) return FullEraseJob(objects);
    SetConsoleCtrlHandler(ConsoleCtrlHandler, TRUE);
    if (Options.infoOnly) return ReportJob(objects);
    return WriteDiscJob(objects);
}

}  // namespace

int QuarrendMain(int argumentCount, char** arguments) {
    WriteDateLabel();
    if (!ParseCommandLine(argumentCount, arguments) || Options.helpRequested) {
        PrintBanner();
        PrintUsage();
        return 0;
    }
    if (!Options.noLogo) PrintBanner();
    CoInitialize(nullptr);
    // A service that refuses to stop is disabled: its message says the run cannot continue, so it
    // ends here with the platform's code for a disabled service rather than failing later on.
    ServiceOutcome service = ServiceOutcome::Running;
    PrepareImapiService(&service);
    if (service == ServiceOutcome::Disabled) return kServiceDisabledExitStatus;
    RunObjects objects = OpenDiscMaster();
    HRESULT endResult = S_OK;
    objects.recorder = SelectRecorder(objects.recorders, &endResult);
    if (objects.recorder == nullptr) {
        ReleaseRunObjects(&objects);
        return endResult;
    }
    return RunJob(&objects);
}
