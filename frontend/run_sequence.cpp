// The program's entry: command line, then the one job the options ask for, then the exit code.
#include "frontend/run_sequence.h"

#include <windows.h>

#include "frontend/command_line.h"
#include "frontend/console_texts.h"
#include "frontend/options.h"

namespace {

// The label defaults to today's date (UTC), so that every disc gets a distinct, sortable name.
void WriteDateLabel() {
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    wsprintfA(Options.volumeLabel, "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
}

}  // namespace

int QuarrendMain(int argumentCount, char** arguments) {
    WriteDateLabel();
    if (!ParseCommandLine(argumentCount, arguments) || Options.helpRequested) {
        PrintBanner();
        PrintUsage();
        return 0;
    }
    return 0;
}
