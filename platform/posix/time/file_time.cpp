/*
 * Shifts a Unix timestamp to the 1601 epoch and splits the count of 100-nanosecond intervals into
 * two 32-bit halves.
 */
#include "time/file_time.h"

namespace {
// Seconds from 1601-01-01 to 1970-01-01.
constexpr long long kEpochDifference = 11644473600LL;
constexpr long long kIntervalsPerSecond = 10000000LL;
}  // namespace

// The Unix epoch itself gives 116444736000000000 intervals; nanoseconds below a full hundred are
// dropped.
FILETIME FileTimeFromTimespec(const struct timespec& time) {
    long long seconds = static_cast<long long>(time.tv_sec) + kEpochDifference;
    unsigned long long intervals = 0;
    if (seconds >= 0)
        intervals = static_cast<unsigned long long>(seconds) * kIntervalsPerSecond +
                    static_cast<unsigned long long>(time.tv_nsec / 100);
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(intervals & 0xFFFFFFFFu);
    result.dwHighDateTime = static_cast<DWORD>(intervals >> 32);
    return result;
}
