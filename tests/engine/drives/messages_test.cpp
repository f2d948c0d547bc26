// libburn's messages: severities, system errors, and how they reach the diagnostic channel.
#include <gtest/gtest.h>

#include <cerrno>

#include "engine/drives/drive_builders.h"
#include "platform/diagnostics.h"
#include "platform/imapi/drives/libburn_messages.h"
#include "support/test_environment.h"

namespace {

// Covers how libburn's messages are ranked, searched for a system error, printed as diagnostics
// and taken from the queue. The first three tests use messages built by hand; the last starts
// libburn itself and reads its real queue.
TEST(BurnMessages, SeveritiesRankAsLibburnRanksThem) {
    EXPECT_TRUE(IsAtLeast(Message("SORRY", ""), "SORRY"));
    EXPECT_TRUE(IsAtLeast(Message("FATAL", ""), "SORRY"));
    EXPECT_TRUE(IsAtLeast(Message("ABORT", ""), "FAILURE"));
    EXPECT_FALSE(IsAtLeast(Message("WARNING", ""), "SORRY"));
    EXPECT_FALSE(IsAtLeast(Message("NOTE", ""), "WARNING"));
    // A severity word outside the known ranks counts as lower than WARNING, so it can't turn a
    // result into a failure.
    EXPECT_FALSE(IsAtLeast(Message("STRANGE", ""), "WARNING"));
}

TEST(BurnMessages, TheFirstSystemErrorIsFound) {
    EXPECT_EQ(0, FirstSystemError({}));
    EXPECT_EQ(EBUSY, FirstSystemError({Message("NOTE", "a"), Message("SORRY", "b", EBUSY), Message("SORRY", "c", EIO)}));
}

TEST(BurnMessages, EachMessageIsOneDiagnosticLineUnderTheDrive) {
    // Capture must begin before the report, since the lines are read back from what was caught in
    // between.
    DiagnosticsCaptureBegin();
    ReportLibburnMessages("/dev/sr0", {Message("SORRY", "Cannot open device", EBUSY), Message("WARNING", "Slow")});
    std::string lines = DiagnosticsCaptureEnd();
    EXPECT_EQ("engine_tests: /dev/sr0: Cannot open device: " + ErrnoText(EBUSY) + "\n" +
                  "engine_tests: /dev/sr0: Slow\n",
              lines);
}

TEST(BurnMessages, LibburnStartsOnceAndHasNothingQueuedAtRest) {
    EXPECT_TRUE(StartLibburn());
    EXPECT_TRUE(StartLibburn());
    // Empties whatever is already queued, so that the next call shows that taking messages also
    // removes them.
    TakeLibburnMessages();
    EXPECT_TRUE(TakeLibburnMessages().empty());
}

}  // namespace
