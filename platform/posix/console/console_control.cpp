// Console control handlers over signals: SIGINT is CTRL_C_EVENT, SIGQUIT is CTRL_BREAK_EVENT, and
// SIGTERM and SIGHUP (asked to end, or the terminal gone) are CTRL_C_EVENT too, so that a program
// that cancels its work on Ctrl-C cleans up the same way before it ends.
//
// As on Windows, handlers run on a thread of their own, never inside the interrupted code: the signal
// handler only writes the event to a pipe, and a watcher thread reads it and calls the handlers, the
// last added first, until one returns TRUE. When none does, or none is installed any more, the process
// ends the way the signal ends it by default. With no handler installed the signals keep the
// disposition the process started with, so Ctrl-C simply ends the process; a signal that was ignored
// at start (a background job of a shell) stays ignored, as the shell meant it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include <windows.h>

#include "files/file_handle.h"

namespace {

std::mutex handlersMutex;
std::vector<PHANDLER_ROUTINE> handlers;
int eventPipe[2] = {-1, -1};
volatile pid_t watcherProcess = 0;  // the process whose watcher thread reads eventPipe

void EndAsSignalWould(int signalNumber) {
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

void OnSignal(int signalNumber) {
    // A child forked after the handlers were installed has no watcher of its own.
    if (getpid() != watcherProcess) EndAsSignalWould(signalNumber);
    int saved = errno;
    unsigned char signalByte = static_cast<unsigned char>(signalNumber);
    ssize_t ignored = write(eventPipe[1], &signalByte, 1);
    (void)ignored;
    errno = saved;
}

DWORD EventOf(int signalNumber) { return signalNumber == SIGQUIT ? CTRL_BREAK_EVENT : CTRL_C_EVENT; }

void DispatchSignal(int signalNumber) {
    const DWORD event = EventOf(signalNumber);
    std::vector<PHANDLER_ROUTINE> chain;
    {
        std::lock_guard<std::mutex> lock(handlersMutex);
        chain = handlers;
    }
    for (auto handler = chain.rbegin(); handler != chain.rend(); ++handler) {
        if ((*handler)(event)) return;
    }
    EndAsSignalWould(signalNumber);
}

void WatchEvents(int readEnd) {
    for (;;) {
        unsigned char signalNumber;
        ssize_t n = read(readEnd, &signalNumber, 1);
        if (n == 1) {
            DispatchSignal(signalNumber);
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

// Called with handlersMutex held.
DWORD StartWatcher() {
    if (watcherProcess == getpid()) return ERROR_SUCCESS;
    if (pipe2(eventPipe, O_CLOEXEC) != 0) return Win32ErrorFromErrno(errno);
    std::thread(WatchEvents, eventPipe[0]).detach();
    watcherProcess = getpid();
    return ERROR_SUCCESS;
}

const int kControlSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kControlSignalCount = sizeof kControlSignals / sizeof kControlSignals[0];
struct sigaction formerDispositions[kControlSignalCount];

void CatchSignals() {
    struct sigaction disposition = {};
    disposition.sa_handler = OnSignal;
    disposition.sa_flags = SA_RESTART;  // the interrupted thread goes on as if nothing happened
    sigemptyset(&disposition.sa_mask);
    for (int i = 0; i < kControlSignalCount; ++i) {
        sigaction(kControlSignals[i], nullptr, &formerDispositions[i]);
        if (formerDispositions[i].sa_handler != SIG_IGN) sigaction(kControlSignals[i], &disposition, nullptr);
    }
}

void RestoreSignals() {
    for (int i = 0; i < kControlSignalCount; ++i) sigaction(kControlSignals[i], &formerDispositions[i], nullptr);
}

BOOL AddHandler(PHANDLER_ROUTINE routine) {
    std::lock_guard<std::mutex> lock(handlersMutex);
    DWORD error = StartWatcher();
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    handlers.push_back(routine);
    if (handlers.size() == 1) CatchSignals();
    return TRUE;
}

BOOL RemoveHandler(PHANDLER_ROUTINE routine) {
    std::lock_guard<std::mutex> lock(handlersMutex);
    for (auto handler = handlers.rbegin(); handler != handlers.rend(); ++handler) {
        if (*handler != routine) continue;
        handlers.erase(std::next(handler).base());
        if (handlers.empty()) RestoreSignals();
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE routine, BOOL add) {
    // A null routine (Windows: ignore Ctrl-C altogether) is not offered here.
    if (routine == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return add ? AddHandler(routine) : RemoveHandler(routine);
}
