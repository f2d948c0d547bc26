// Which IMAPI_E_* code each refusal and failure of a drive operation gives.
#include <gtest/gtest.h>

#include <cerrno>

#include <imapi.h>

#include "engine/drives/drive_builders.h"
#include "platform/imapi/drives/drive_failures.h"

namespace {

// Hand-built medium facts, write endings and libburn messages go into the decision functions of
// drive_failures.h, and each HRESULT, erase plan or yes/no answer is compared with the expected
// one. The tests follow a drive's work from grabbing it, through erasing and writing, to the
// question whether a failed write deserves a second try. Most are tables whose rows run under
// their own name, so a failure tells which row broke. They share no state and can run in any
// order.
TEST(BurnDriveFailures, AFailedGrabSaysWhyByTheSystemError) {
    EXPECT_EQ(IMAPI_E_DEVICE_STILL_IN_USE, GrabFailure({Message("SORRY", "Cannot open busy device", EBUSY)}));
    EXPECT_EQ(IMAPI_E_DEVICE_NOTPRESENT, GrabFailure({Message("FAILURE", "gone", ENOENT)}));
    EXPECT_EQ(IMAPI_E_DEVICE_NOTPRESENT, GrabFailure({Message("FAILURE", "gone", ENXIO)}));
    EXPECT_EQ(IMAPI_E_DEVICE_NOTACCESSIBLE, GrabFailure({Message("FAILURE", "no", EACCES)}));
    // With no message there is no errno to read, and the answer falls back to the code EACCES
    // gives instead of passing as success.
    EXPECT_EQ(IMAPI_E_DEVICE_NOTACCESSIBLE, GrabFailure({}));
    // The first message that carries a system error decides.
    EXPECT_EQ(IMAPI_E_DEVICE_STILL_IN_USE,
              GrabFailure({Message("WARNING", "note"), Message("SORRY", "busy", EBUSY), Message("SORRY", "x", EACCES)}));
}

// Status is weighed before profile: an empty, unready or unsuitable medium is refused even where
// its profile is CD-RW and the drive calls it erasable. After that the profile picks the method,
// and the full flag chooses between the quick and the thorough way.
TEST(BurnDriveFailures, EraseIsPlannedByMediumAndKind) {
    struct Case {
        const char* name;
        MediumFacts facts;
        // Passed apart from the profile because the two can disagree. DVD+RW rows pass false and
        // still get an erase, while for the unknown profile 0x50 with a full disc this flag alone
        // turns kRefuse into kBlank.
        bool erasable;
        // True asks for the full erase, false for the quick one. On a blank CD-RW it decides
        // between kBlank and kNothing, on a DVD+RW between kFormat and kZeroFill.
        bool full;
        EraseMethod method;
        // Stays S_OK in each row whose method is not kRefuse, so a plan never carries both a
        // method to run and an error.
        HRESULT refusal;
    };
    // Rows that differ in one input show what matters. Profile 0x13 with blank status needs
    // nothing for a quick erase, but the same facts with a volume give kBlank, since the status
    // alone can't tell the two apart. A quick erase of BD-RE formats when the disc is unformatted,
    // and a full erase of DVD-RAM fills with zeros where DVD+RW and BD-RE are formatted.
    const Case cases[] = {
        {"no disc", Facts(0, BURN_DISC_EMPTY), false, false, EraseMethod::kRefuse, IMAPI_E_MEDIUM_NOTPRESENT},
        {"not settled", Facts(0x0a, BURN_DISC_UNREADY), true, true, EraseMethod::kRefuse, IMAPI_E_MEDIUM_NOTPRESENT},
        {"pressed CD", Facts(0x08, BURN_DISC_FULL), false, true, EraseMethod::kRefuse, IMAPI_E_MEDIUM_INVALIDTYPE},
        {"blank CD-R", Facts(0x09, BURN_DISC_BLANK), false, false, EraseMethod::kRefuse, IMAPI_E_MEDIUM_INVALIDTYPE},
        {"written CD-R", Facts(0x09, BURN_DISC_FULL), false, true, EraseMethod::kRefuse, IMAPI_E_MEDIUM_INVALIDTYPE},
        {"unsuitable", Facts(0x0a, BURN_DISC_UNSUITABLE), true, false, EraseMethod::kRefuse, IMAPI_E_MEDIUM_INVALIDTYPE},
        {"written CD-RW, quick", Facts(0x0a, BURN_DISC_FULL), true, false, EraseMethod::kBlank, S_OK},
        {"written CD-RW, full", Facts(0x0a, BURN_DISC_FULL), true, true, EraseMethod::kBlank, S_OK},
        {"appendable DVD-RW", Facts(0x14, BURN_DISC_APPENDABLE), true, false, EraseMethod::kBlank, S_OK},
        {"blank CD-RW, quick", Facts(0x0a, BURN_DISC_BLANK), true, false, EraseMethod::kNothing, S_OK},
        {"blank CD-RW, full", Facts(0x0a, BURN_DISC_BLANK), true, true, EraseMethod::kBlank, S_OK},
        {"DVD+RW, quick", Facts(0x1a, BURN_DISC_BLANK), false, false, EraseMethod::kZeroFill, S_OK},
        {"written DVD+RW, quick", WithVolume(Facts(0x1a, BURN_DISC_BLANK)), false, false, EraseMethod::kZeroFill,
         S_OK},
        {"DVD+RW, full", Facts(0x1a, BURN_DISC_BLANK), false, true, EraseMethod::kFormat, S_OK},
        {"BD-RE, full", Facts(0x43, BURN_DISC_BLANK), false, true, EraseMethod::kFormat, S_OK},
        {"unformatted BD-RE, quick", Unformatted(Facts(0x43, BURN_DISC_BLANK)), false, false, EraseMethod::kFormat,
         S_OK},
        {"DVD-RAM, full", Facts(0x12, BURN_DISC_BLANK), false, true, EraseMethod::kZeroFill, S_OK},
        {"written overwrite DVD-RW, quick", WithVolume(Facts(0x13, BURN_DISC_BLANK)), true, false,
         EraseMethod::kBlank, S_OK},
        {"blank overwrite DVD-RW, quick", Facts(0x13, BURN_DISC_BLANK), true, false, EraseMethod::kNothing, S_OK},
        {"unknown, erasable, full", Facts(0x50, BURN_DISC_FULL), true, false, EraseMethod::kBlank, S_OK},
        {"unknown, not erasable", Facts(0x50, BURN_DISC_FULL), false, false, EraseMethod::kRefuse,
         IMAPI_E_MEDIUM_INVALIDTYPE},
        {"unknown, blank", Facts(0xffff, BURN_DISC_BLANK), true, true, EraseMethod::kRefuse,
         IMAPI_E_MEDIUM_INVALIDTYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErasePlan plan = PlanErase(c.facts, c.erasable, c.full);
        // Comparing as int makes a mismatch print as two plain numbers.
        EXPECT_EQ(static_cast<int>(c.method), static_cast<int>(plan.method));
        EXPECT_EQ(c.refusal, plan.refusal);
    }
}

// Size is the last thing to matter: a missing or unsettled disc, a wrong type and a disc that
// already holds data each give their own refusal, even for a 2048-byte image that would fit.
TEST(BurnDriveFailures, OnlyABlankMediumWithRoomTakesTheImage) {
    // 359846 blocks of 2048 bytes make 736964608 bytes. An image of that size is accepted and one
    // of 736964609 is refused, which pins the limit as inclusive.
    const int64_t cd = 359846 * int64_t{2048};
    struct Case {
        const char* name;
        MediumFacts facts;
        // Unsigned, while the available space is signed. In the row with -1 available, a
        // comparison made in unsigned arithmetic would turn -1 into a huge number and let the
        // image through.
        uint64_t image;
        HRESULT result;
    };
    // Reported space does not override the disc's state: the appendable CD-R, the written CD-RW
    // and the DVD+RW with a volume all have room for the image and still give IMAPI_E_DISCFULL. An
    // image of zero bytes is the image's fault, hence the different code.
    const Case cases[] = {
        {"no disc", Facts(0, BURN_DISC_EMPTY), 2048, IMAPI_E_MEDIUM_NOTPRESENT},
        {"not settled", Facts(0x09, BURN_DISC_UNREADY), 2048, IMAPI_E_MEDIUM_NOTPRESENT},
        {"pressed CD", Facts(0x08, BURN_DISC_FULL), 2048, IMAPI_E_MEDIUM_INVALIDTYPE},
        {"unsuitable", Facts(0x09, BURN_DISC_UNSUITABLE), 2048, IMAPI_E_MEDIUM_INVALIDTYPE},
        {"closed CD-R", Facts(0x09, BURN_DISC_FULL), 2048, IMAPI_E_DISCFULL},
        {"appendable CD-R", Facts(0x09, BURN_DISC_APPENDABLE, cd), 2048, IMAPI_E_DISCFULL},
        {"written CD-RW", Facts(0x0a, BURN_DISC_FULL, cd), 2048, IMAPI_E_DISCFULL},
        {"empty image", Facts(0x09, BURN_DISC_BLANK, cd), 0, IMAPI_E_INVALIDIMAGE},
        {"fits exactly", Facts(0x09, BURN_DISC_BLANK, cd), static_cast<uint64_t>(cd), S_OK},
        {"one byte too many", Facts(0x09, BURN_DISC_BLANK, cd), static_cast<uint64_t>(cd) + 1, IMAPI_E_DISCFULL},
        {"no room reported", Facts(0x09, BURN_DISC_BLANK, -1), 2048, IMAPI_E_DISCFULL},
        {"DVD+RW", Facts(0x1a, BURN_DISC_BLANK, cd), 4096, S_OK},
        {"DVD+RW holding a volume", WithVolume(Facts(0x1a, BURN_DISC_BLANK, cd)), 4096, IMAPI_E_DISCFULL},
        {"unformatted BD-RE: formatted first", Unformatted(Facts(0x43, BURN_DISC_BLANK, cd)), 4096, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, WriteRefusal(c.facts, c.image));
    }
}

// Cancelling outranks the rest, so a recording cancelled just as it ended well still reports
// IMAPI_E_USERABORT. Success needs both wroteWell and imageDone: the row "never ran" has libburn
// content but the image not done, and fails.
TEST(BurnDriveFailures, AWriteEndsByCancelSourceAndLibburnsVerdict) {
    struct Case {
        const char* name;
        WriteEnding ending;
        // Read to refine a failure: the last two rows have the same ending, and the underrun text
        // alone changes IMAPI_E_GENERIC into IMAPI_E_LOSS_OF_STREAMING.
        std::vector<LibburnMessage> messages;
        HRESULT result;
    };
    // Takes the four flags in the order cancelled, sourceFailed, wroteWell, imageDone. The field
    // imageUntouched keeps its default, as this table does not vary it.
    auto ending = [](bool cancelled, bool sourceFailed, bool wroteWell, bool imageDone) {
        WriteEnding e;
        e.cancelled = cancelled;
        e.sourceFailed = sourceFailed;
        e.wroteWell = wroteWell;
        e.imageDone = imageDone;
        return e;
    };
    const Case cases[] = {
        {"written", ending(false, false, true, true), {}, S_OK},
        {"cancelled", ending(true, false, false, false), {}, IMAPI_E_USERABORT},
        {"cancelled as it ended", ending(true, false, true, true), {}, IMAPI_E_USERABORT},
        {"image broke", ending(false, true, false, false), {}, IMAPI_E_GENERIC},
        {"never ran", ending(false, false, true, false), {}, IMAPI_E_GENERIC},
        {"write error", ending(false, false, false, true), {Message("FAILURE", "Write error")}, IMAPI_E_GENERIC},
        {"underrun", ending(false, false, false, true), {Message("FAILURE", "Buffer Underrun detected")},
         IMAPI_E_LOSS_OF_STREAMING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, WriteOutcome(c.ending, c.messages));
    }
}

// A retry needs an untouched image and a medium that is still blank, with neither a cancel nor a
// source failure. The value of wroteWell does not decide it: the first two rows differ in that
// flag alone and both retry.
TEST(BurnDriveFailures, AnotherWriteTypeIsTriedOnlyWhenNothingReachedABlankMedium) {
    struct Case {
        const char* name;
        // The first five fill the WriteEnding; stillBlank is handed over separately, because it
        // describes the medium after the attempt and not the attempt itself.
        bool cancelled, sourceFailed, wroteWell, imageDone, imageUntouched, stillBlank;
        bool retry;
    };
    const Case cases[] = {
        {"refused before any data", false, false, false, false, true, true, true},
        {"refused, libburn still says well", false, false, true, false, true, true, true},
        {"refused, medium no longer blank", false, false, false, false, true, false, false},
        {"failed after data was fed", false, false, false, false, false, true, false},
        {"written", false, false, true, true, false, false, false},
        {"cancelled before any data", true, false, false, false, true, true, false},
        {"image broke", false, true, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteEnding ending;
        ending.cancelled = c.cancelled;
        ending.sourceFailed = c.sourceFailed;
        ending.wroteWell = c.wroteWell;
        ending.imageDone = c.imageDone;
        ending.imageUntouched = c.imageUntouched;
        EXPECT_EQ(c.retry, WorthAnotherWriteType(ending, c.stillBlank));
    }
}

// Either sign is enough for a failure: a false verdict without any message, or a SORRY message
// despite a true verdict. A WARNING leaves the success standing.
TEST(BurnDriveFailures, AnEraseFailsWhenLibburnSaysSoOrRefusesWithAMessage) {
    EXPECT_EQ(S_OK, EraseOutcome(true, {}));
    EXPECT_EQ(S_OK, EraseOutcome(true, {Message("WARNING", "slow")}));
    EXPECT_EQ(IMAPI_E_GENERIC, EraseOutcome(false, {}));
    EXPECT_EQ(IMAPI_E_GENERIC, EraseOutcome(true, {Message("SORRY", "Drive and media state unsuitable for blanking")}));
}

// The matching message may stand anywhere in the list, here second after a warning. Wording is no
// help: the next check has text that speaks of a running operation but the code 0x00020101, and is
// not taken for the busy refusal.
TEST(BurnDriveFailures, TheStillBusyRefusalIsKnownByItsCode) {
    EXPECT_TRUE(RefusedWhileBusy({Message("WARNING", "x"), Message("SORRY", "still going on", 0, 0x00020102)}));
    EXPECT_FALSE(RefusedWhileBusy({Message("SORRY", "A drive operation is still going on", 0, 0x00020101)}));
    EXPECT_FALSE(RefusedWhileBusy({}));
}

}  // namespace
