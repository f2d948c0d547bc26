/*
 * Checks what the progress sink prints and answers while a disc is prepared, burned, erased or
 * verified, and how a console interrupt reaches it. Notifications are called on a CProgressEvents
 * with the console captured, and progressText holds the line now on screen so that the next one
 * can be drawn over it. Cancelling takes a separate path: ConsoleCtrlHandler sets
 * RunState.cancelRequested, and QueryCancel reads that flag when asked. Options, RunState and
 * progressText are shared by the whole process, so the tests put them in a known state first. The
 * COM side, interfaces and reference counts, is checked on objects made with new.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "mastering/progress_events.h"
#include "platform/console.h"
#include "records/options.h"
#include "records/run_state.h"
#include "support/child_process.h"
#include "support/test_environment.h"

namespace {

const char* const kCancelMessage = "\n\nCtrl-C detected. Cancelling current operation\n\n";

// What `calls` print on a fresh sink, with the progress line emptied first.
std::string Printed(bool verbose, const std::function<void(CProgressEvents&)>& calls) {
    // The reset comes before verbose is set, so the caller's choice holds whatever the reset
    // leaves in Options.
    ResetProgramState();
    Options.verbose = verbose;
    // The text outlives the sink that wrote it. Anything left from an earlier call would put
    // backspaces in front of the first line printed here.
    progressText[0] = '\0';
    CProgressEvents events;
    ConsoleCaptureBegin();
    calls(events);
    return ConsoleCaptureEnd();
}

}  // namespace

// Redrawing steps back over the old text, one backspace for each character: "Adding: 5% done" is
// 15 characters long, so 15 backspaces come before the new line. The second Printed call starts
// with an empty line and so prints none.
TEST(ProgressEvents, RedrawsTheLineOverTheOldText) {
    std::string output = Printed(true, [](CProgressEvents& events) {
        events.NotifyAddProgress(5, 100);
        events.NotifyAddProgress(10, 100);
    });
    EXPECT_EQ(output, "Adding: 5% done" + std::string(15, '\b') + "Adding: 10% done");
    EXPECT_STREQ(progressText, "Adding: 10% done");
    output = Printed(true, [](CProgressEvents& events) { events.NotifyBlockProgress(1, 3); });
    EXPECT_EQ(output, "Burning: 33% done");
}

// The quotient is cut toward zero: 2 of 3 gives 200 / 3 = 66, and -1 of 3 gives -33. The product
// needs more than 32 bits, since 2000000000 * 100 does not fit in a LONG; neither does the result
// 214748364700. Values above 100 are printed as they are.
TEST(ProgressEvents, ComputesThePercentageWithoutOverflowOrClamp) {
    struct Case {
        LONG completed, total;
        const char* text;
    } cases[] = {
        {50, 200, "Adding: 25% done"},
        {199, 200, "Adding: 99% done"},
        {2, 3, "Adding: 66% done"},
        {300, 200, "Adding: 150% done"},
        {2000000000, 2100000000, "Adding: 95% done"},
        {2147483647, 1, "Adding: 214748364700% done"},
        {-1, 3, "Adding: -33% done"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Printed(true, [&c](CProgressEvents& events) { events.NotifyAddProgress(c.completed, c.total); }),
                  c.text);
    }
}

// A total of 0 would mean dividing by zero, so such a call prints nothing and keeps progressText.
// The 50% from the first call, 1 of 2, is what remains.
TEST(ProgressEvents, LeavesTheLineAloneWhenThereIsNoTotal) {
    std::string output = Printed(true, [](CProgressEvents& events) {
        events.NotifyBlockProgress(1, 2);
        events.NotifyBlockProgress(0, 0);
        events.NotifyAddProgress(5, 0);
    });
    EXPECT_EQ(output, "Burning: 50% done");
    EXPECT_STREQ(progressText, "Burning: 50% done");
}

// A notification that prints nothing must still answer S_OK. progressText stays empty as well, so
// a quiet run leaves no line behind to be drawn over.
TEST(ProgressEvents, WithoutVerbosePrintsOnlyClosingAndDone) {
    std::string output = Printed(false, [](CProgressEvents& events) {
        EXPECT_EQ(events.NotifyPnPActivity(), S_OK);
        EXPECT_EQ(events.NotifyPreparingBurn(30), S_OK);
        EXPECT_EQ(events.NotifyAddProgress(1, 2), S_OK);
        EXPECT_EQ(events.NotifyTrackProgress(1, 2), S_OK);
        EXPECT_EQ(events.NotifyBlockProgress(1, 2), S_OK);
        EXPECT_EQ(events.NotifyClosingDisc(12), S_OK);
        EXPECT_EQ(events.NotifyBurnComplete(S_OK), S_OK);
    });
    EXPECT_EQ(output, "Closing disc. Estimated time: 12 sec\nDone. Status: 00000000\n");
    EXPECT_STREQ(progressText, "");
}

// A single track is not worth a line: 1 out of 1 prints nothing, 1 out of 2 does. The end of an
// erase uses the same closing line as the end of a burn, with the status in eight hexadecimal
// digits.
TEST(ProgressEvents, WithVerbosePrintsTracksAndPreparation) {
    std::string output = Printed(true, [](CProgressEvents& events) {
        events.NotifyPreparingBurn(30);
        events.NotifyTrackProgress(1, 1);
        events.NotifyTrackProgress(1, 2);
        events.NotifyEraseComplete(IMAPI_E_USERABORT);
    });
    EXPECT_EQ(output,
              "Preparing to burn. Estimated time to prepare: 30 sec.\nTrack: 1 out of 2\nDone. Status: 8004020d\n");
}

TEST(ProgressEvents, AnswersTheCancelQuestionWithAllBitsSet) {
    ResetProgramState();
    CProgressEvents events;
    // Starting from 7, neither 0 nor 0xFF, shows that QueryCancel writes the answer in both cases.
    boolean cancel = 7;
    EXPECT_EQ(events.QueryCancel(&cancel), S_OK);
    EXPECT_EQ(cancel, 0);
    RunState.cancelRequested = true;
    EXPECT_EQ(events.QueryCancel(&cancel), S_OK);
    EXPECT_EQ(cancel, 0xFF);
    ResetProgramState();
}

// The reference count starts at 0. Each successful QueryInterface adds one and the refused one
// adds nothing, so AddRef brings it to 3 and the third Release deletes the object.
TEST(ProgressEvents, HandsOutOnlyItsOwnInterface) {
    auto* events = new CProgressEvents();
    IDiscMasterProgressEvents* sink = events;
    // A refused request must clear the out pointer; starting from a non-null value makes that
    // visible.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(sink->QueryInterface(IID_IStorage, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(sink->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(sink));
    ASSERT_EQ(sink->QueryInterface(IID_IDiscMasterProgressEvents, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(sink));
    EXPECT_EQ(sink->AddRef(), 3u);
    EXPECT_EQ(sink->Release(), 2u);
    EXPECT_EQ(sink->Release(), 1u);
    EXPECT_EQ(sink->Release(), 0u);  // deleted here; the sanitizers watch for a leak or a second free
}

// The verification after recording (-verify): its line always, its percentage with -v over a line
// of its own, and one closing line, or none after a cancel.
TEST(ProgressEvents, TellsHowAVerificationGoes) {
    // As the expected texts show, the values are files, folders, bytes, whether a boot image was
    // compared, and differences. The 1 in the fourth place of booted adds "and the boot image" to
    // the line, and the 2 at the end of bad is the number reported.
    DISC_VERIFICATION_SUMMARY good = {3, 1, 12345, 0, 0};
    DISC_VERIFICATION_SUMMARY booted = {1, 0, 4, 1, 0};
    DISC_VERIFICATION_SUMMARY bad = {3, 1, 12345, 0, 2};
    struct Case {
        bool verbose;
        HRESULT status;
        const DISC_VERIFICATION_SUMMARY* summary;
        const char* output;
    } cases[] = {
        {false, S_OK, &good,
         "Verifying disk...\nVerified 3 files (12345 bytes) in 1 folder and the volume label: the disc holds what "
         "was staged\n"},
        {true, S_OK, &booted,
         "Verifying disk...\nVerifying: 50% done\nVerified 1 file (4 bytes) in 0 folders, the volume label and the "
         "boot image: the disc holds what was staged\n"},
        {false, DISC_E_VERIFYFAILED, &bad,
         "Verifying disk...\nVerification found 2 differences between the disc and the staged files\n"},
        {true, IMAPI_E_USERABORT, &bad, "Verifying disk...\nVerifying: 50% done\n"},
    };
    for (const Case& c : cases) {
        std::string output = Printed(c.verbose, [&c](CProgressEvents& events) {
            strcpy(progressText, "Burning: 100% done");  // the recording's line is left behind
            // The start must empty the burn's line in quiet runs too; otherwise the first verify
            // percentage would begin with backspaces over text that is no longer on the current
            // line.
            events.NotifyVerifyStarting();
            events.NotifyVerifyProgress(1, 2);
            // With a percentage on screen, the end first moves to a new line. After a cancel that
            // line end is all it prints, even though the summary holds 2 differences.
            events.NotifyVerifyComplete(c.status, c.summary);
        });
        EXPECT_EQ(output, c.output) << std::hex << c.status;
        EXPECT_STREQ(progressText, "");
    }
}

// The object has two interface bases at possibly different addresses, but COM demands one IUnknown
// pointer per object whichever interface is asked. The count is shared too: both references were
// gained through QueryInterface, one on each interface, and both are given back through sink.
TEST(ProgressEvents, AnswersTheVerificationInterfaceAsItself) {
    auto* events = new CProgressEvents();
    IDiscMasterProgressEvents* sink = events;
    void* out = nullptr;
    ASSERT_EQ(sink->QueryInterface(IID_IDiscVerificationEvents, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(static_cast<IDiscVerificationEvents*>(events)));
    void* unknown = nullptr;
    ASSERT_EQ(static_cast<IDiscVerificationEvents*>(out)->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<void*>(sink));
    EXPECT_EQ(sink->Release(), 1u);
    EXPECT_EQ(sink->Release(), 0u);  // deleted here
}

// FALSE leaves the event to other handlers and the flag untouched. The message appears for each
// handled event, so it is expected twice although the flag was already set by the first.
TEST(ConsoleCtrlHandler, RequestsCancelForCtrlCAndCtrlBreakOnly) {
    ResetProgramState();
    ConsoleCaptureBegin();
    EXPECT_EQ(ConsoleCtrlHandler(CTRL_CLOSE_EVENT), FALSE);
    EXPECT_FALSE(RunState.cancelRequested);
    EXPECT_EQ(ConsoleCtrlHandler(CTRL_BREAK_EVENT), TRUE);
    EXPECT_TRUE(RunState.cancelRequested);
    EXPECT_EQ(ConsoleCtrlHandler(CTRL_C_EVENT), TRUE);
    EXPECT_EQ(ConsoleCaptureEnd(), std::string(kCancelMessage) + kCancelMessage);
    ResetProgramState();
}

TEST(ConsoleCtrlHandler, ARealCtrlCReachesTheSinkThroughTheFlag) {
    ChildResult result = RunInChild([] {
        // The handler must be in place before the signal is sent, or SIGINT would end the child by
        // its default action.
        SetConsoleCtrlHandler(ConsoleCtrlHandler, TRUE);
        kill(getpid(), SIGINT);
        // The flag may be set some time after kill returns, so it is polled every millisecond, for
        // about 20 seconds at most. Status 1 means it was not seen in time and 2 that QueryCancel
        // gave the wrong answer.
        for (int waited = 0; !RunState.cancelRequested; ++waited) {
            if (waited > 20000) return 1;
            usleep(1000);
        }
        CProgressEvents events;
        boolean cancel = 0;
        events.QueryCancel(&cancel);
        return cancel == 0xFF ? 0 : 2;
    });
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.wholeStatus, 0);
    EXPECT_EQ(result.output, kCancelMessage);
}
