// Sleep: a real pause, or a call to the function a test chose so that tests never wait.
#include <time.h>

#include <cerrno>
#include <functional>

#include <windows.h>

#include "platform/test_seams.h"
#include "time/test_override.h"

namespace {

TestOverride<void(DWORD)> sleepOverride;

// A signal handled on this thread must not cut the pause short.
void PauseFor(DWORD milliseconds) {
    struct timespec remaining;
    remaining.tv_sec = static_cast<time_t>(milliseconds / 1000);
    remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

}  // namespace

void Sleep(DWORD milliseconds) {
    std::function<void(DWORD)> sleeper = sleepOverride.Get();
    if (sleeper)
        sleeper(milliseconds);
    else
        PauseFor(milliseconds);
}

void SetSleepOverride(std::function<void(DWORD)> sleeper) { sleepOverride.Set(std::move(sleeper)); }
