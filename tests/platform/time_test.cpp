#include <gtest/gtest.h>

#include <time.h>

#include <vector>

#include <windows.h>

#include "support/test_environment.h"

namespace {

TEST(SystemTime, ReadsTheClockInUtc) {
    time_t before = time(nullptr);
    SYSTEMTIME now;
    GetSystemTime(&now);
    struct tm parts;
    gmtime_r(&before, &parts);
    EXPECT_EQ(now.wYear, parts.tm_year + 1900);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
    EXPECT_LE(now.wMilliseconds, 999);
    EXPECT_EQ(now.wDayOfWeek == parts.tm_wday || now.wDay != parts.tm_mday, true);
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
