// From what libburn says about a medium (profile, status, space) to the engine's MediaState.
#include <gtest/gtest.h>

#include <imapi.h>

#include "engine/drives/drive_builders.h"
#include "platform/imapi/drives/medium_facts.h"

namespace {

// Medium facts made by the builders go through MediaStateFromFacts, and the tests check the type,
// flags, free blocks and capacity that come out. Profile and status together give type and flags,
// the available bytes give the free blocks, and a valid end address or the free space gives the
// capacity. A volume found on an overwritable disc changes the result although libburn's status
// stays blank.
TEST(BurnMediaState, TypeAndFlagsFollowProfileAndStatus) {
    struct Case {
        const char* name;
        int profile;
        burn::burn_disc_status status;
        LONG type;
        LONG flags;
    };
    // Short names keep the table's rows on one line; a row's flags are these bits joined with or,
    // and 0 means none of them.
    const LONG W = MEDIA_WRITABLE, RW = MEDIA_RW, B = MEDIA_BLANK;
    // A full disc stays writable if it can be erased: the written CD-RW has W and RW, the closed
    // CD-R has neither. Unsuitable discs lose W but keep RW when the profile grants it. An unknown
    // profile is treated like a write-once disc, writable while blank and closed when full. Type 0
    // is kept for rows with no usable disc, even if an old profile lingers.
    const Case cases[] = {
        {"empty drive", 0x00, BURN_DISC_EMPTY, 0, 0},
        {"empty status wins over a stale profile", 0x09, BURN_DISC_EMPTY, 0, 0},
        {"no profile, status not settled", 0x00, BURN_DISC_UNREADY, 0, 0},
        {"pressed CD", 0x08, BURN_DISC_FULL, MEDIA_CDDA_CDROM, 0},
        {"pressed DVD", 0x10, BURN_DISC_FULL, MEDIA_CDDA_CDROM, 0},
        {"BD-ROM", 0x40, BURN_DISC_FULL, MEDIA_CDDA_CDROM, 0},
        {"blank CD-R", 0x09, BURN_DISC_BLANK, MEDIA_CDDA_CDROM, W | B},
        {"appendable CD-R", 0x09, BURN_DISC_APPENDABLE, MEDIA_CDDA_CDROM, W},
        {"closed CD-R takes nothing more", 0x09, BURN_DISC_FULL, MEDIA_CDDA_CDROM, 0},
        {"blank DVD+R", 0x1b, BURN_DISC_BLANK, MEDIA_CDDA_CDROM, W | B},
        {"blank DVD-R", 0x11, BURN_DISC_BLANK, MEDIA_CDDA_CDROM, W | B},
        {"blank CD-RW", 0x0a, BURN_DISC_BLANK, MEDIA_CDDA_CDROM, W | RW | B},
        {"written CD-RW", 0x0a, BURN_DISC_FULL, MEDIA_CDDA_CDROM, W | RW},
        {"appendable DVD-RW", 0x14, BURN_DISC_APPENDABLE, MEDIA_CDDA_CDROM, W | RW},
        {"DVD+RW", 0x1a, BURN_DISC_BLANK, MEDIA_CDDA_CDROM, W | RW | B},
        {"BD-RE", 0x43, BURN_DISC_BLANK, MEDIA_CDDA_CDROM, W | RW | B},
        {"DVD-RW, restricted overwrite", 0x13, BURN_DISC_BLANK, MEDIA_CDDA_CDROM, W | RW | B},
        {"unsuitable CD-RW", 0x0a, BURN_DISC_UNSUITABLE, MEDIA_CDDA_CDROM, RW | MEDIA_FORMAT_UNUSABLE_BY_IMAPI},
        {"unsuitable, no profile", 0x00, BURN_DISC_UNSUITABLE, MEDIA_CDDA_CDROM, MEDIA_FORMAT_UNUSABLE_BY_IMAPI},
        {"unknown profile, blank", 0xffff, BURN_DISC_BLANK, MEDIA_CDDA_CDROM, W | B},
        {"unknown profile, full", 0xffff, BURN_DISC_FULL, MEDIA_CDDA_CDROM, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaState state = MediaStateFromFacts(Facts(c.profile, c.status));
        EXPECT_EQ(c.type, state.type);
        EXPECT_EQ(c.flags, state.flags);
    }
}

TEST(BurnMediaState, FreeBlocksCountOnlyWhereASessionCanStillGo) {
    // The sum is 736964708 bytes; dividing by 2048 and dropping the remainder of 100 gives 359846
    // blocks.
    const int64_t bytes = 359846 * int64_t{2048} + 100;  // a partial block does not count
    EXPECT_EQ(359846, MediaStateFromFacts(Facts(0x09, BURN_DISC_BLANK, bytes)).freeBlocks);
    EXPECT_EQ(1000, MediaStateFromFacts(Facts(0x09, BURN_DISC_APPENDABLE, 1000 * 2048)).freeBlocks);
    // This disc is flagged writable in the table above, yet offers no free blocks until it is
    // erased, whatever space is reported.
    EXPECT_EQ(0, MediaStateFromFacts(Facts(0x0a, BURN_DISC_FULL, bytes)).freeBlocks);
    EXPECT_EQ(0, MediaStateFromFacts(Facts(0x08, BURN_DISC_FULL, bytes)).freeBlocks);
    // Negative space becomes 0 instead of -2 blocks.
    EXPECT_EQ(0, MediaStateFromFacts(Facts(0x09, BURN_DISC_BLANK, -4096)).freeBlocks);
    EXPECT_EQ(0, MediaStateFromFacts(Facts(0x00, BURN_DISC_EMPTY, bytes)).freeBlocks);
}

TEST(BurnMediaState, AnOverwritableDiscHoldingAVolumeIsNonBlankWithItsSizeAndNoFreeSpace) {
    // The int64_t factor is needed: the product is 4700372992, more than a 32-bit int can hold.
    const int64_t dvd = 2295104 * int64_t{2048};
    for (int profile : {0x1a, 0x13, 0x43}) {
        SCOPED_TRACE(profile);
        MediaState written = MediaStateFromFacts(WithVolume(Facts(profile, BURN_DISC_BLANK, dvd)));
        EXPECT_EQ(MEDIA_WRITABLE | MEDIA_RW, written.flags);
        EXPECT_EQ(0, written.freeBlocks);
        // Capacity still comes from the reported space, so a used disc shows its full size while
        // its free blocks read 0.
        EXPECT_EQ(2295104, written.capacityBlocks);
        MediaState blank = MediaStateFromFacts(Facts(profile, BURN_DISC_BLANK, dvd));
        EXPECT_EQ(MEDIA_WRITABLE | MEDIA_RW | MEDIA_BLANK, blank.flags);
        EXPECT_EQ(2295104, blank.freeBlocks);
    }
}

TEST(BurnMediaState, CapacityIsTheLeadOutWhenKnownAndNeverBelowTheFreeSpace) {
    MediumFacts written = Facts(0x0a, BURN_DISC_FULL);
    written.endLbaValid = true;
    written.endLba = 359849;
    EXPECT_EQ(359849, MediaStateFromFacts(written).capacityBlocks);

    // With no valid end address, the free space stands in: 2298496 blocks free give a capacity of
    // 2298496.
    MediumFacts unknownEnd = Facts(0x11, BURN_DISC_BLANK, 2298496 * int64_t{2048});
    EXPECT_EQ(2298496, MediaStateFromFacts(unknownEnd).capacityBlocks);

    MediumFacts invalidEnd = Facts(0x0a, BURN_DISC_FULL);
    invalidEnd.endLba = 359849;  // not marked valid: ignored
    EXPECT_EQ(0, MediaStateFromFacts(invalidEnd).capacityBlocks);
}

}  // namespace
