// The run time's exit on Windows, where a process's exit code holds all 32 bits of the status.
#include "platform/runtime_exit.h"

#include <cstdio>
#include <cstdlib>

namespace {
std::function<void(int)>& Observer() {
    static std::function<void(int)> observer;
    return observer;
}
}  // namespace

int ShellExitStatus(int status) { return status; }

void SetRuntimeExitObserver(std::function<void(int)> observer) { Observer() = std::move(observer); }

void RuntimeExit(int status) {
    if (Observer()) Observer()(status);
    fflush(stdout);
    exit(status);
}
