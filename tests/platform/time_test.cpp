#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include "support/test_environment.h"

namespace {

// Under a zone thirteen hours from UTC, a clock read in local time would be that far off: the time
// told must be the one time() gives, to the second, read as UTC.
TEST(SystemTime, ReadsTheClockInUtc) {
    const char* zone = getenv("TZ");
    const std::string saved = zone ? zone : "";
    setenv("TZ", "QRN-13", 1);
    tzset();
    const time_t before = time(nullptr);
    SYSTEMTIME now;
    GetSystemTime(&now);
    const time_t after = time(nullptr);
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    struct tm parts = {};
    parts.tm_year = now.wYear - 1900;
    parts.tm_mon = now.wMonth - 1;
    parts.tm_mday = now.wDay;
    parts.tm_hour = now.wHour;
    parts.tm_min = now.wMinute;
    parts.tm_sec = now.wSecond;
    const time_t told = timegm(&parts);
    EXPECT_LE(before, told) << "hour " << now.wHour;
    EXPECT_LE(told, after) << "hour " << now.wHour;
    EXPECT_EQ(parts.tm_wday, now.wDayOfWeek);
    EXPECT_LE(now.wMilliseconds, 999);
}

TEST(SystemTime, AnswersTheOverrideUntilItIsRemoved) {
    TestEnvironment().SetClock([](SYSTEMTIME* t) {
        *t = SYSTEMTIME{};
        t->wYear = 1999;
        t->wMonth = 12;
        t->wDay = 31;
    });
    SYSTEMTIME chosen;
    GetSystemTime(&chosen);
    TestEnvironment().SetClock(nullptr);
    EXPECT_EQ(chosen.wYear, 1999);
    EXPECT_EQ(chosen.wDay, 31);
    SYSTEMTIME real;
    GetSystemTime(&real);
    EXPECT_GT(real.wYear, 2000);
}

TEST(SleepTest, GoesToTheOverrideInsteadOfPausing) {
    std::vector<DWORD> pauses;
    TestEnvironment().SetPause([&pauses](DWORD ms) { pauses.push_back(ms); });
    Sleep(1000);
    Sleep(250);
    TestEnvironment().SetPause(nullptr);
    EXPECT_EQ(pauses, (std::vector<DWORD>{1000, 250}));
    Sleep(0);  // a real pause of nothing returns
}

}  // namespace
