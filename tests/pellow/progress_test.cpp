#include "pellow/progress.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "support/test_environment.h"

TEST(ProgressPercent, RoundsDownAndKeepsLargeMediaRight) {
    struct Case {
        ULONGLONG copied, total;
        int percent;
    } cases[] = {
        {65536, 1457664, 4},
        {1474560, 1457664, 101},  // the raw device holds more than the file system's data area
        {0, 1457664, 0},
        {1457663, 1457664, 99},
        {1457664, 1457664, 100},
        // 32-bit arithmetic would wrap here (copied x 100 > 2^32).
        {50000000, 100000000, 50},
        {4294967296ull, 8589934592ull, 50},
        // A total whose low 32 bits are zero is no division by zero.
        {2147483648ull, 4294967296ull, 50},
        // The size of the volume is unknown.
        {65536, 0, 0},
        // A tiny file system on a big device does not overflow the printed number.
        {1ull << 60, 512, 0x7FFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.copied, c.total), c.percent) << c.copied << "/" << c.total;
}

TEST(DrawProgress, ErasesThePreviousTextOneBackspaceAtATime) {
    char textArea[256] = "";
    ConsoleCaptureBegin();
    DrawProgress(textArea, 65536 * 2, 1457664);
    std::string first = ConsoleCaptureEnd();
    EXPECT_EQ(first, "8% done");
    ConsoleCaptureBegin();
    DrawProgress(textArea, 65536 * 3, 1457664);
    EXPECT_EQ(ConsoleCaptureEnd(), "\b\b\b\b\b\b\b13% done");
    EXPECT_STREQ(textArea, "13% done");
}
