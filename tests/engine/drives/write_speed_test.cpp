// Write speeds between libburn's kB/s and the recorder's multiples of single speed.
#include <gtest/gtest.h>

#include <climits>

#include "platform/imapi/drives/profiles.h"
#include "platform/imapi/drives/write_speed.h"

namespace {

TEST(BurnWriteSpeed, RatesBecomeTheNearestWholeFactorOfTheMediumsSingleSpeed) {
    struct Case {
        int kbps;
        MediaFamily family;
        int factor;
    };
    // The CD's single speed is 176.4 kB/s, so 88 / 176.4 = 0.499 gives 0 while 89 / 176.4 = 0.505
    // gives 1. Rates of zero or less give 0. The INT_MAX row (12173943.6, hence 12173944) makes
    // sure that scaling the rate in the calculation does not overflow an int.
    const Case cases[] = {
        {0, MediaFamily::kCd, 0},       {-5, MediaFamily::kCd, 0},     {176, MediaFamily::kCd, 1},
        {706, MediaFamily::kCd, 4},     {4234, MediaFamily::kCd, 24},  {7056, MediaFamily::kCd, 40},
        {8467, MediaFamily::kCd, 48},   {9172, MediaFamily::kCd, 52},  {88, MediaFamily::kCd, 0},
        {89, MediaFamily::kCd, 1},      {22160, MediaFamily::kDvd, 16}, {11080, MediaFamily::kDvd, 8},
        {1385, MediaFamily::kDvd, 1},   {17984, MediaFamily::kBd, 4},  {INT_MAX, MediaFamily::kCd, 12173944},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kbps);
        EXPECT_EQ(c.factor, SpeedFactorFromKbps(c.kbps, c.family));
    }
}

TEST(BurnWriteSpeed, FactorsBecomeRatesRoundedUpWithZeroForTheFastest) {
    struct Case {
        int factor;
        MediaFamily family;
        int kbps;
    };
    // Rounding goes up: one CD speed of 176.4 becomes 177 and 48 become 8467.2, hence 8468, while
    // 10 give exactly 1764. Factors of zero or less become 0. A product too large for an int stops
    // at INT_MAX.
    const Case cases[] = {
        {0, MediaFamily::kCd, 0},       {-1, MediaFamily::kCd, 0},     {1, MediaFamily::kCd, 177},
        {4, MediaFamily::kCd, 706},     {10, MediaFamily::kCd, 1764},  {48, MediaFamily::kCd, 8468},
        {16, MediaFamily::kDvd, 22160}, {4, MediaFamily::kBd, 17984},  {INT_MAX, MediaFamily::kBd, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(c.kbps, KbpsFromSpeedFactor(c.factor, c.family));
    }
}

TEST(BurnWriteSpeed, AFactorSurvivesTheRoundTrip) {
    // Rounding up adds less than 1 kB/s, far below half a single speed, so rounding to the nearest
    // factor undoes it: CD factor 1 becomes 177, and 177 / 176.4 is 1 again.
    for (MediaFamily family : {MediaFamily::kCd, MediaFamily::kDvd, MediaFamily::kBd})
        for (int factor = 1; factor <= 72; ++factor)
            EXPECT_EQ(factor, SpeedFactorFromKbps(KbpsFromSpeedFactor(factor, family), family));
}

// Profiles 0x00 and 0xffff fall back to kCd. The family matters for the factor: 22160 kB/s is 16
// for a DVD but would be 126 for a CD.
TEST(BurnWriteSpeed, TheProfileNamesTheFamily) {
    EXPECT_EQ(MediaFamily::kCd, FamilyOfProfile(0x00));
    EXPECT_EQ(MediaFamily::kCd, FamilyOfProfile(0x09));
    EXPECT_EQ(MediaFamily::kCd, FamilyOfProfile(0x0a));
    EXPECT_EQ(MediaFamily::kDvd, FamilyOfProfile(0x10));
    EXPECT_EQ(MediaFamily::kDvd, FamilyOfProfile(0x1b));
    EXPECT_EQ(MediaFamily::kDvd, FamilyOfProfile(0x2b));
    EXPECT_EQ(MediaFamily::kBd, FamilyOfProfile(0x41));
    EXPECT_EQ(MediaFamily::kCd, FamilyOfProfile(0xffff));
}

}  // namespace
