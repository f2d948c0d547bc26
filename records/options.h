// The program-wide option record, filled once from the command line, and the run's two flags.
#pragma once

#include <atomic>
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

struct ProgramRunState {
    std::atomic<bool> cancelRequested{false};  // set by the console control handler thread
    bool addFailed = false;                    // a file specification could not be found
};

extern ProgramOptions Options;
extern ProgramRunState RunState;

// Test seam: back to the state of a fresh process.
void ResetProgramState();
