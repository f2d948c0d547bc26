// Sleep: a real pause, or whatever the environment in use makes of it (tests never wait).
#include <time.h>

#include <cerrno>

#include <windows.h>

#include "platform/environment.h"

void Environment::Pause(DWORD milliseconds) {
    struct timespec remaining;
    remaining.tv_sec = static_cast<time_t>(milliseconds / 1000);
    remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

void Sleep(DWORD milliseconds) { CurrentEnvironment().Pause(milliseconds); }
