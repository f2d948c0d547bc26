// Ctrl-C during a run: a real SIGINT reaches the installed handler, which only asks for a cancel.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>

#include <atomic>
#include <string>

#include "frontend/quarrend_run.h"

namespace {

const char kCtrlCMessage[] = "\n\nCtrl-C detected. Cancelling current operation\n\n";

std::atomic<int> markerCalls{0};

// Installed after the program's handler, so it is asked first: it lets the first press through to the
// program's handler and swallows the second, which the system hands over only when the first is done.
BOOL CountingMarker(DWORD) { return ++markerCalls >= 2 ? TRUE : FALSE; }

// Presses Ctrl-C and returns when the program's handler has finished with it.
void PressCtrlC() {
    markerCalls = 0;
    SetConsoleCtrlHandler(CountingMarker, TRUE);
    raise(SIGINT);
    raise(SIGINT);
    while (markerCalls.load() < 2) sched_yield();
    SetConsoleCtrlHandler(CountingMarker, FALSE);
}

using RunCancelTest = OneRecorderRunTest;

TEST_F(RunCancelTest, CtrlCBeforeStagingStagesNothingButStillCloses) {
    recorder->hooks["OpenExclusive"] = [] { PressCtrlC(); };
    ChildResult run = RunQuarrend(fake, {"-nologo", "-e", path});
    EXPECT_EQ(std::string("\nErasing disk...\n") + kCtrlCMessage + "...done\n", run.output);
    EXPECT_EQ(0, run.wholeStatus);
    EXPECT_EQ(0, run.signal);
    EXPECT_TRUE(fake.log->Contains("DiscMaster.ProgressAdvise()"));
    EXPECT_TRUE(fake.log->EntriesStartingWith("Joliet.AddData").empty());
    EXPECT_FALSE(fake.log->Contains("DiscMaster.ProgressUnadvise(7)"));
    EXPECT_FALSE(fake.log->Contains("DiscMaster.RecordDisc(0,0)"));
    EXPECT_TRUE(fake.log->Contains("DiscMaster.Close()"));
    EXPECT_EQ(kEachMainObjectReleasedOnce, MainObjectReleases(*fake.log));
}

// A full erase runs without the handler: Ctrl-C during it ends the process by the signal, as it
// would any program that installed none, instead of being asked to cancel an erase that cannot stop.
TEST_F(RunCancelTest, CtrlCDuringAFullEraseEndsTheProcessByTheSignal) {
    recorder->hooks["Erase"] = [] { raise(SIGINT); };
    ChildResult run = RunQuarrend(fake, {"-nologo", "-f"});
    EXPECT_EQ(SIGINT, run.signal);
    EXPECT_EQ(std::string::npos, run.output.find("Ctrl-C detected")) << run.output;
}

TEST_F(RunCancelTest, PressingTwicePrintsTwiceAndChangesNothingElse) {
    recorder->hooks["OpenExclusive"] = [] { PressCtrlC(); };
    recorder->hooks["Erase"] = [] { PressCtrlC(); };
    ChildResult run = RunQuarrend(fake, {"-nologo", "-e", path});
    EXPECT_EQ(std::string("\nErasing disk...\n") + kCtrlCMessage + kCtrlCMessage + "...done\n", run.output);
    EXPECT_EQ(0, run.wholeStatus);
    EXPECT_TRUE(fake.log->EntriesStartingWith("Joliet.AddData").empty());
}

TEST_F(RunCancelTest, CtrlCDuringRecordingIsAnsweredToTheSinkAndAbortEndsTheRun) {
    FakeImapi* system = &fake;
    fake.discMaster->hooks["RecordDisc"] = [system] {
        PressCtrlC();
        boolean cancel = 0;
        system->discMaster->sink->QueryCancel(&cancel);
        system->log->Add("QueryCancel answered " + std::to_string(cancel));
    };
    fake.discMaster->results["RecordDisc"] = IMAPI_E_USERABORT;
    ChildResult run = RunQuarrend(fake, {"-nologo", path});
    EXPECT_EQ("\nAdding " + path + "\n\nRecording disk...\n" + kCtrlCMessage + "The user canceled the operation. ",
              run.output);
    EXPECT_EQ(IMAPI_E_USERABORT, run.wholeStatus);
    EXPECT_TRUE(fake.log->Contains("QueryCancel answered 255"));
    EXPECT_FALSE(fake.log->Contains("DiscMaster.Close()"));
}

TEST_F(RunCancelTest, CtrlCDuringTheReportLetsItFinish) {
    recorder->hooks["OpenExclusive"] = [] { PressCtrlC(); };
    ChildResult run = RunQuarrend(fake, {"-nologo", "-info"});
    EXPECT_EQ(0u, run.output.find(std::string("\n") + kCtrlCMessage + "Recorder information: "));
    EXPECT_NE(std::string::npos, run.output.find("Available disk space: 718000 KB\n"));
    EXPECT_EQ(0, run.wholeStatus);
}

}  // namespace
