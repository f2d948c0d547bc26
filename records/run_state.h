// What the run learns as it goes, read by the folders that act on it: a cancel asked for by the
// user, and a file specification that could not be found.
#pragma once

#include <atomic>

struct ProgramRunState {
    std::atomic<bool> cancelRequested{false};  // set by the console control handler thread
    bool addFailed = false;                    // a file specification could not be found
};

extern ProgramRunState RunState;
