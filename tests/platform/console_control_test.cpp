/*
 * Checks SetConsoleCtrlHandler by sending real signals and looking at the output, the exit status
 * and the signal that ended the process. Each scenario runs in a child process, because handlers
 * and signal dispositions belong to a process and some of the signals are meant to end it. Inside
 * a child, a nonzero return value tells which step failed.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <windows.h>

#include "support/child_process.h"

namespace {

// Written on the handler's thread and read on the main one, hence atomic.
std::atomic<int> handled{0};
std::atomic<bool> ranOnMainThread{false};
pthread_t mainThread;

BOOL CountingHandler(DWORD type) {
    printf("handler %u\n", static_cast<unsigned>(type));
    fflush(stdout);
    if (pthread_equal(pthread_self(), mainThread)) ranOnMainThread = true;
    // Counted last, so once SignalAndWait sees the new number, the line is flushed and the thread
    // check is done.
    ++handled;
    return TRUE;
}

// Returning FALSE passes the event on to the next handler. It does not raise the count, so
// SignalAndWait waits for CountingHandler alone.
BOOL DecliningHandler(DWORD type) {
    printf("declined %u\n", static_cast<unsigned>(type));
    fflush(stdout);
    return FALSE;
}

// Sends the signal to this process and waits until `count` handler calls have finished. The main
// thread keeps running meanwhile, as the interrupted program would.
bool SignalAndWait(int signalNumber, int count) {
    kill(getpid(), signalNumber);
    for (int waited = 0; handled < count; ++waited) {
        // Gives up after about 20 seconds of 1 ms sleeps, so a lost signal fails the test instead
        // of hanging it.
        if (waited > 20000) return false;
        usleep(1000);
    }
    return true;
}

}  // namespace

TEST(ConsoleControl, RunsHandlersOnAThreadOfTheirOwnForEachSignal) {
    ChildResult result = RunInChild([] {
        mainThread = pthread_self();
        if (!SetConsoleCtrlHandler(CountingHandler, TRUE)) return 10;
        // The count is a running total, not one per signal. Waiting after each signal matters
        // because a second SIGINT sent while the first is still pending would merge with it.
        if (!SignalAndWait(SIGINT, 1) || !SignalAndWait(SIGINT, 2) || !SignalAndWait(SIGQUIT, 3)) return 11;
        // Asked to end, or the terminal gone: cancelled as Ctrl-C is.
        if (!SignalAndWait(SIGTERM, 4) || !SignalAndWait(SIGHUP, 5)) return 13;
        return ranOnMainThread ? 12 : 0;
    });
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.wholeStatus, 0);
    // SIGQUIT arrives as event 1, Ctrl-Break; the other signals arrive as 0, Ctrl-C.
    EXPECT_EQ(result.output, "handler 0\nhandler 0\nhandler 1\nhandler 0\nhandler 0\n");
}

TEST(ConsoleControl, AsksTheLastAddedHandlerFirst) {
    ChildResult result = RunInChild([] {
        SetConsoleCtrlHandler(CountingHandler, TRUE);
        SetConsoleCtrlHandler(DecliningHandler, TRUE);
        return SignalAndWait(SIGINT, 1) ? 0 : 11;
    });
    EXPECT_EQ(result.wholeStatus, 0);
    EXPECT_EQ(result.output, "declined 0\nhandler 0\n");
}

TEST(ConsoleControl, WithoutHandlersTheSignalEndsTheProcess) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
    } cases[] = {
        {"never installed", [] {}},
        {"installed and removed",
         [] {
             SetConsoleCtrlHandler(CountingHandler, TRUE);
             SetConsoleCtrlHandler(CountingHandler, FALSE);
         }},
        {"every handler declines", [] { SetConsoleCtrlHandler(DecliningHandler, TRUE); }},
    };
    for (const Case& c : cases) {
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
            ChildResult result = RunInChild([&c, signalNumber] {
                c.setUp();
                // The result is not looked at: the signal should end the child here, and the
                // return below is reached only if it did not.
                SignalAndWait(signalNumber, 1);
                return 0;
            });
            EXPECT_EQ(result.signal, signalNumber) << c.name;
            // The declining handler prints "declined", which does not contain this word, so its
            // case passes too.
            EXPECT_EQ(result.output.find("handler"), std::string::npos) << c.name;
        }
    }
}

TEST(ConsoleControl, RemovingAHandlerThatIsNotInstalledFails) {
    ChildResult result = RunInChild([] {
        if (SetConsoleCtrlHandler(CountingHandler, FALSE)) return 1;
        if (GetLastError() != ERROR_INVALID_PARAMETER) return 2;
        if (SetConsoleCtrlHandler(nullptr, TRUE)) return 3;
        SetConsoleCtrlHandler(CountingHandler, TRUE);
        SetConsoleCtrlHandler(CountingHandler, TRUE);
        // The same handler was added twice, and one removal takes out one entry, so SIGINT is
        // still handled exactly once.
        SetConsoleCtrlHandler(CountingHandler, FALSE);  // one of the two stays
        return SignalAndWait(SIGINT, 1) ? 0 : 4;
    });
    EXPECT_EQ(result.wholeStatus, 0);
    EXPECT_EQ(result.output, "handler 0\n");
}

// A shell starts background jobs with SIGINT ignored; the program must not make them interruptible.
TEST(ConsoleControl, LeavesAnIgnoredSignalIgnored) {
    ChildResult result = RunInChild([] {
        auto current = [](int signalNumber) {
            struct sigaction disposition;
            sigaction(signalNumber, nullptr, &disposition);
            return disposition.sa_handler;
        };
        signal(SIGINT, SIG_IGN);
        SetConsoleCtrlHandler(CountingHandler, TRUE);
        if (current(SIGINT) != SIG_IGN) return 1;
        // A signal that was not ignored must have been taken over, which shows that the handler
        // really was installed.
        if (current(SIGQUIT) == SIG_DFL) return 2;
        SetConsoleCtrlHandler(CountingHandler, FALSE);
        if (current(SIGINT) != SIG_IGN) return 3;
        // Removing the last handler gives SIGQUIT its default action back, while SIGINT stays
        // ignored.
        if (current(SIGQUIT) != SIG_DFL) return 4;
        return 0;
    });
    EXPECT_EQ(result.wholeStatus, 0);
}
