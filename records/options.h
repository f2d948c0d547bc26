// The program-wide option record, filled once from the command line.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

struct ProgramOptions {
    bool noLogo = false;
    bool quickErase = false;
    bool verbose = false;
    bool eject = false;
    bool helpRequested = false;
    bool bootImageGiven = false;
    bool infoOnly = false;
    bool fullErase = false;
    bool verify = false;          // read the disc back after writing and compare it with the files
    std::string bootImagePath;
    WCHAR recorderLetter = 0;     // 0: no letter, take the first recorder
    LONG writeSpeed = -1;         // -1: leave the recorder's speed alone
    char volumeLabel[255] = {0};  // at most 254 bytes and the terminating zero
    std::vector<std::string> fileSpecs;
};

extern ProgramOptions Options;

// Test seam: the options and the run state (run_state.h) back to those of a fresh process.
void ResetProgramState();
