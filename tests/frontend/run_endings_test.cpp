// Every ending of a run: output byte for byte, exit status, what was called and released.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <platform/runtime_exit.h>

#include "frontend/quarrend_run.h"

namespace {

// This starts with a newline of its own, so the expected outputs that put "\n" before it hold an
// empty line there.
const char kFullEraseMessage[] =
    "\nErasing disk. This could take from 10-15 min up to an hour depending on the recorder...\n";

// Gives each test one recorder, "d", and a temporary folder. Tests that compare the call log for
// several command lines make a local FakeImapi in each pass instead, so that the calls of one run
// do not mix with those of the next.
class RunEndingsTest : public ::testing::Test {
protected:
    void SetUp() override { recorder = fake.AddRecorder("d"); }

    FakeImapi fake;
    FakeRecorder* recorder = nullptr;
    TempDir files;
};

TEST_F(RunEndingsTest, HelpOrNoArgumentsPrintBannerAndUsageWithoutComCalls) {
    const std::vector<std::vector<std::string>> commandLines = {
        {}, {"-h"}, {"-?"}, {"/h"}, {"/?"}, {"-help"}, {"-h", "-nologo"}, {"-?", "-f", "x"}};
    // The expected text comes from the same print functions, so this test is about which command
    // lines lead to it, not about its wording.
    std::string expected = BannerText() + UsageText();
    // Without this check a banner that printed nothing would go unnoticed, as it would be missing
    // from both sides of the comparison.
    ASSERT_NE("", BannerText());
    for (const auto& arguments : commandLines) {
        ChildResult run = RunQuarrend(fake, arguments);
        EXPECT_EQ(expected, run.output) << arguments.size();
        EXPECT_EQ(0, run.wholeStatus);
    }
    // One check after the loop covers all the runs, since they share this log: help is answered
    // before the disc master is even created.
    EXPECT_TRUE(fake.log->Entries().empty());
}

TEST_F(RunEndingsTest, NormalRunStagesRecordsClosesAndReleasesInOrder) {
    std::string path = files.WriteFile("a.txt", "data");
    ChildResult run = RunQuarrend(fake, {"-nologo", path});
    EXPECT_EQ("\nAdding " + path + "\n\nRecording disk...\n...done\n", run.output);
    EXPECT_EQ(0, run.wholeStatus);
    EXPECT_EQ(0, run.shellStatus);

    // The whole log is compared, so an extra, missing or reordered call fails the test. The
    // recorder is made active twice, the label is the fixed date 20240229, and the property bag is
    // released as soon as it has been handed over. The progress sink is unadvised before Close,
    // and the four main objects are released only after it.
    std::vector<std::string> expected = {
        "Factory.CreateInstance()",
        "DiscMaster.Open()",
        "DiscMaster.SetActiveDiscMasterFormat(Joliet)",
        "DiscMaster.EnumDiscRecorders()",
        "Enumerator.Next(1)",
        "DiscMaster.SetActiveDiscRecorder(Recorder d)",
        "DiscMaster.SetActiveDiscRecorder(Recorder d)",
        "Joliet.GetJolietProperties()",
        "JolietBag.WriteMultiple(VolumeName=BSTR:20240229;first=2)",
        "Joliet.SetJolietProperties(own bag)",
        "JolietBag.Release -> 1",
        "DiscMaster.ProgressAdvise()",
        "Joliet.AddData(a.txt;1)",
        "DiscMaster.RecordDisc(0,0)",
        "DiscMaster.ProgressUnadvise(7)",
        "DiscMaster.Close()",
        "Enumerator.Release -> 1",
        "Recorder d.Release -> 1",
        "Joliet.Release -> 1",
        "DiscMaster.Release -> 1",
    };
    EXPECT_EQ(expected, fake.log->Entries());
}

TEST_F(RunEndingsTest, BannerUnlessNoLogoAndEjectOnlyWhenAsked) {
    std::string path = files.WriteFile("a.txt", "data");
    ChildResult run = RunQuarrend(fake, {"-eject", path});
    EXPECT_EQ(BannerText() + "\nAdding " + path + "\n\nRecording disk...\n...done\n", run.output);
    // The logged arguments are RecordDisc's simulate and eject flags, so -eject turns the usual
    // 0,0 into 0,1.
    EXPECT_TRUE(fake.log->Contains("DiscMaster.RecordDisc(0,1)"));
}

TEST_F(RunEndingsTest, MissingFileNextToAnExistingOneIsReportedAndEndsWithOne) {
    std::string present = files.WriteFile("a.txt", "data");
    std::string missing = files.path() + "/gone.txt";
    ChildResult run = RunQuarrend(fake, {"-nologo", missing, present});
    // "Adding" is printed before the file is looked up, so the missing one gets that line too.
    // Staging then goes on with the next file, and the disc is still recorded.
    EXPECT_EQ("\nAdding " + missing + "\nUnable to add file " + missing + "\nAdding " + present +
                  "\n\nRecording disk...\n...done\n",
              run.output);
    // The successful recording does not reset the status: one missing file is enough to end with
    // 1.
    EXPECT_EQ(1, run.wholeStatus);
    EXPECT_EQ(std::vector<std::string>{"Joliet.AddData(a.txt;1)"}, fake.log->EntriesStartingWith("Joliet.AddData"));
}

// A wildcard pattern that matches nothing is a missing file like any other.
TEST_F(RunEndingsTest, AllFilesMissingRecordsNothingButClosesAndEndsWithOne) {
    std::string first = files.path() + "/one", second = files.path() + "/*.zzz";
    ChildResult run = RunQuarrend(fake, {"-nologo", first, second});
    // The empty line that ends staging is still printed, but neither "Recording disk..." nor
    // "...done" follows, because nothing was staged.
    EXPECT_EQ("\nAdding " + first + "\nUnable to add file " + first + "\nAdding " + second + "\nUnable to add file " +
                  second + "\n\n",
              run.output);
    EXPECT_EQ(1, run.wholeStatus);
    EXPECT_FALSE(fake.log->Contains("DiscMaster.RecordDisc(0,0)"));
    // Naming files, even missing ones, is enough to set up the progress sink and open the staging
    // phase, so both have to be wound up. A run without file arguments skips these calls
    // altogether.
    EXPECT_TRUE(fake.log->Contains("DiscMaster.ProgressUnadvise(7)"));
    EXPECT_TRUE(fake.log->Contains("DiscMaster.Close()"));
}

// An erase without files is a complete job and ends with 0 as well. The verbose line about missing
// file arguments then comes after the erase has reported that it is done.
TEST_F(RunEndingsTest, NoFilesEndsWithZeroAndSaysSoOnlyWhenVerbose) {
    files.WriteFile("a.txt", "data");
    const struct {
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {{"-nologo"}, "\n"},
        {{"-nologo", "-v"}, "Preparing IMAPI: \nNo files specified. Quitting...\n"},
        {{"-nologo", "-e"}, "\nErasing disk...\n...done\n"},
        {{"-nologo", "-e", "-v"}, "Preparing IMAPI: \nErasing disk...\n...done\nNo files specified. Quitting...\n"},
    };
    for (const auto& c : cases) {
        FakeImapi system;
        system.AddRecorder("d");
        ChildResult run = RunQuarrend(system, c.arguments);
        EXPECT_EQ(c.output, run.output) << c.arguments.back();
        EXPECT_EQ(0, run.wholeStatus);
        EXPECT_FALSE(system.log->Contains("DiscMaster.ProgressAdvise()"));
        EXPECT_FALSE(system.log->Contains("DiscMaster.Close()"));
        // The helper returns every main release in the log, so this equality holds only if the log
        // belongs to a single run; a log shared between passes would list the four releases again.
        EXPECT_EQ(kEachMainObjectReleasedOnce, MainObjectReleases(*system.log));
    }
}

TEST_F(RunEndingsTest, QuickEraseComesAfterTheFirstActiveRecorderAndBeforeStaging) {
    std::string path = files.WriteFile("a.txt", "data");
    ChildResult run = RunQuarrend(fake, {"-nologo", "-e", path});
    EXPECT_EQ("\nErasing disk...\n...done\nAdding " + path + "\n\nRecording disk...\n...done\n", run.output);
    std::vector<std::string> calls = fake.log->Entries();
    int firstActive = fake.log->IndexOf("DiscMaster.SetActiveDiscRecorder(Recorder d)");
    int erase = fake.log->IndexOf("Recorder d.Erase(0)");
    int add = fake.log->IndexOf("Joliet.AddData(a.txt;1)");
    // OpenExclusive and Close must be the direct neighbours of the erase, with no call between. If
    // the erase were the first or last entry, at() would throw and fail the test instead of
    // reading outside the vector.
    EXPECT_EQ("Recorder d.OpenExclusive()", calls.at(erase - 1));
    EXPECT_EQ("Recorder d.Close()", calls.at(erase + 1));
    EXPECT_LT(firstActive, erase);
    EXPECT_LT(erase, add);
}

TEST_F(RunEndingsTest, FullEraseGoesBeforeEverythingElse) {
    std::string path = files.WriteFile("a.txt", "data");
    // The full erase wins over -e, -info and files wherever it stands on the command line, and the
    // long form acts like -f.
    const std::vector<std::vector<std::string>> commandLines = {
        {"-nologo", "-f"}, {"-nologo", "-f", "-e", path}, {"-nologo", "-info", "-f"}, {"-nologo", "-fullerase", "-info", "-e", path}};
    for (const auto& arguments : commandLines) {
        FakeImapi system;
        system.AddRecorder("d");
        ChildResult run = RunQuarrend(system, arguments);
        EXPECT_EQ("\n" + std::string(kFullEraseMessage) + "...done\n", run.output);
        EXPECT_EQ(0, run.wholeStatus);
        // The erase argument is 1 here and 0 for a quick erase. The recorder is opened straight
        // after it is found: it is not made active, no label is set and no files are staged, and
        // the run ends by releasing its objects without closing the disc master.
        std::vector<std::string> expected = {
            "Factory.CreateInstance()", "DiscMaster.Open()",  "DiscMaster.SetActiveDiscMasterFormat(Joliet)",
            "DiscMaster.EnumDiscRecorders()", "Enumerator.Next(1)", "Recorder d.OpenExclusive()",
            "Recorder d.Erase(1)", "Recorder d.Close()", "Enumerator.Release -> 1",
            "Recorder d.Release -> 1", "Joliet.Release -> 1", "DiscMaster.Release -> 1"};
        EXPECT_EQ(expected, system.log->Entries());
    }
}

TEST_F(RunEndingsTest, ReportGoesBeforeErasingAndWritingAndItsResultIsTheStatus) {
    const char* kNoActiveRecorderText =
        "An active disc recorder has not been selected using IDiscMaster::SetActiveDiscRecorder. ";
    std::string path = files.WriteFile("a.txt", "data");
    // This call fails after the recorder and media lines are out, so the report still prints both
    // sizes, as 0 KB, and only then the reason.
    fake.joliet->results["GetDataBlockSize"] = IMAPI_E_NOACTIVERECORDER;
    ChildResult run = RunQuarrend(fake, {"-nologo", "-info", "-e", path});
    EXPECT_EQ("\nRecorder information: Vendor Product 1.0\nRecorder Type: CD-RW\n"
              "Media Type: CD-ROM Writable Blank \nMax recording speed for this media: 16X\n"
              "Total disk size: 0 KB\nAvailable disk space: 0 KB\n" +
                  std::string(kNoActiveRecorderText),
              run.output);
    EXPECT_EQ(IMAPI_E_NOACTIVERECORDER, run.wholeStatus);
    // An HRESULT has 32 bits, more than a shell gets to see of an exit status, so the full value
    // and the one ShellExitStatus derives from it are checked separately.
    EXPECT_EQ(ShellExitStatus(IMAPI_E_NOACTIVERECORDER), run.shellStatus);
    EXPECT_TRUE(fake.log->EntriesStartingWith("Recorder d.Erase").empty());
    EXPECT_FALSE(fake.log->Contains("DiscMaster.Close()"));
    // A failed report still takes the orderly way out and releases everything, unlike a failed
    // call in a write or erase, which ends the run with nothing released.
    EXPECT_EQ(kEachMainObjectReleasedOnce, MainObjectReleases(*fake.log));
}

// A report that fails before it prints anything (a recorder another run holds) still says why, as
// every failed step of a run does.
TEST_F(RunEndingsTest, AReportThatFailsPrintsTheFailure) {
    // The two rows cover both kinds of message: an IMAPI code has a sentence of its own, while a
    // general one such as E_FAIL is shown as eight hex digits. Neither ends with a newline.
    const struct {
        const char* call;
        HRESULT result;
        std::string output;
    } cases[] = {
        {"OpenExclusive", IMAPI_E_DEVICE_STILL_IN_USE,
         "\nAnother application is already using this device, so IMAPI cannot access the device. "},
        {"GetRecorderProperties", E_FAIL, "\nError occured: 80004005"},
    };
    for (const auto& c : cases) {
        FakeImapi system;
        system.AddRecorder("d")->results[c.call] = c.result;
        ChildResult run = RunQuarrend(system, {"-nologo", "-info"});
        EXPECT_EQ(c.output, run.output) << c.call;
        EXPECT_EQ(c.result, run.wholeStatus) << c.call;
        EXPECT_EQ(kEachMainObjectReleasedOnce, MainObjectReleases(*system.log)) << c.call;
    }
}

TEST_F(RunEndingsTest, SuccessfulReportEndsWithZero) {
    ChildResult run = RunQuarrend(fake, {"-nologo", "-info"});
    EXPECT_EQ(0, run.wholeStatus);
    EXPECT_NE(std::string::npos, run.output.find("Total disk size: 720000 KB\nAvailable disk space: 718000 KB\n"));
}

// COM is initialised before the disc master is made and stays so while it is used; only the normal
// ending of a write uninitialises it. A CoInitialize on the run's thread answers S_FALSE while it
// is initialised and S_OK once it is not.
TEST_F(RunEndingsTest, OnlyTheNormalEndingUninitialisesTheComOfTheRun) {
    // The third row names only a missing file and records nothing, yet it counts as a write,
    // because it goes through staging and Close.
    std::string path = files.WriteFile("a.txt", "data");
    const struct {
        std::vector<std::string> arguments;
        bool uninitialisedAtTheEnd;
    } cases[] = {
        {{"-nologo", path}, true},
        {{"-nologo", "-e", path}, true},
        {{"-nologo", files.path() + "/missing.txt"}, true},
        {{"-nologo"}, false},
        {{"-nologo", "-info"}, false},
        {{"-nologo", "-f"}, false},
    };
    // Separate bits let one exit status carry both answers: a write is expected to give 1 | 2 = 3,
    // the other runs 1.
    constexpr int kInitialisedInTheRun = 1, kUninitialisedAtTheEnd = 2;
    for (const auto& c : cases) {
        HRESULT duringRun = E_FAIL;  // set in the child
        ChildResult run = RunQuarrend(
            fake, c.arguments,
            [&] {
                // The hook runs inside the run, while the disc master is being opened.
                // CoInitialize adds to the thread's count even when it answers S_FALSE, so it must
                // be paired with CoUninitialize. Otherwise the run's own uninitialise would not
                // bring the count to zero, and the check at the end would see COM as still
                // initialised.
                fake.discMaster->hooks["Open"] = [&duringRun] {
                    duringRun = CoInitialize(nullptr);
                    CoUninitialize();
                };
            },
            "",
            [&](int) {
                // This runs in the child after QuarrendMain has returned. The child's copy of
                // duringRun does not reach the parent, so both findings are packed into the
                // status.
                return (duringRun == S_FALSE ? kInitialisedInTheRun : 0) |
                       (CoInitialize(nullptr) == S_OK ? kUninitialisedAtTheEnd : 0);
            });
        EXPECT_EQ(kInitialisedInTheRun | (c.uninitialisedAtTheEnd ? kUninitialisedAtTheEnd : 0), run.wholeStatus)
            << c.arguments.back();
    }
}

// The status is the enumerator's own failure code, or 1 when it merely runs out. The text does not
// tell the two apart, but it does depend on whether a letter was asked for.
TEST(RecorderEndingsTest, NoRecorderEndsWithTheEnumerationResult) {
    const struct {
        std::vector<std::string> arguments;
        HRESULT next;  // S_OK: the enumerator simply runs out (S_FALSE)
        std::string output;
        int status;
    } cases[] = {
        {{"-nologo"}, S_OK, "\nNo recorders in the system\n", 1},
        {{"-nologo", "-r:e"}, S_OK,
         "\nCould not find specified recorder. Using default\nCould not find default recorder.\n", 1},
        {{"-nologo"}, IMAPI_E_DEVICE_NOTPRESENT, "\nNo recorders in the system\n", IMAPI_E_DEVICE_NOTPRESENT},
        {{"-nologo", "-r:e", "x"}, IMAPI_E_GENERIC,
         "\nCould not find specified recorder. Using default\nCould not find default recorder.\n", IMAPI_E_GENERIC},
    };
    for (const auto& c : cases) {
        FakeImapi fake;
        if (c.next != S_OK) fake.enumerator->results["Next"] = c.next;
        ChildResult run = RunQuarrend(fake, c.arguments);
        EXPECT_EQ(c.output, run.output);
        EXPECT_EQ(c.status, run.wholeStatus);
        // No recorder appears here because none was obtained; the three objects made before the
        // search are still released.
        std::vector<std::string> releases = {"Enumerator.Release -> 1", "Joliet.Release -> 1", "DiscMaster.Release -> 1"};
        EXPECT_EQ(releases, MainObjectReleases(*fake.log));
        EXPECT_FALSE(fake.log->Contains("DiscMaster.Close()"));
    }
}

TEST(RecorderEndingsTest, UnknownLetterFallsBackToTheFirstRecorder) {
    FakeImapi fake;
    fake.AddRecorder("d");
    fake.AddRecorder("e");
    ChildResult run = RunQuarrend(fake, {"-nologo", "-r:q", "-info"});
    EXPECT_EQ(0u, run.output.find("\nCould not find specified recorder. Using default\nRecorder information:"));
    EXPECT_TRUE(fake.log->Contains("DiscMaster.SetActiveDiscRecorder(Recorder d)"));
    // Looking for "q" uses up the enumerator, so it has to be reset before the first recorder can
    // be fetched again as the default.
    EXPECT_TRUE(fake.log->Contains("Enumerator.Reset()"));
    EXPECT_EQ(0, run.wholeStatus);
}

TEST(RecorderEndingsTest, LetterFromTheDeviceMapPicksThatRecorder) {
    TempDir config;
    // The same path serves as the link's target and as the device of recorder "e", and this is how
    // the letter finds its recorder. symlink() does not need the target to exist.
    std::string target = config.path() + "/disc.iso";
    config.MakeDir("quarrend/dosdevices");
    ASSERT_EQ(0, symlink(target.c_str(), (config.path() + "/quarrend/dosdevices/e:").c_str()));
    FakeImapi fake;
    fake.AddRecorder("d");
    fake.AddRecorder("e", target);
    // The capital E checks that the letter matches the link named "e:" whatever its case.
    ChildResult run = RunQuarrend(fake, {"-nologo", "-r:E", "-info"}, nullptr, config.path());
    EXPECT_EQ(0u, run.output.find("\nRecorder information:"));
    EXPECT_TRUE(fake.log->Contains("DiscMaster.SetActiveDiscRecorder(Recorder e)"));
    // Recorder "d" is looked at and passed over, so it is released during the search, before the
    // enumerator. The chosen one is held until the end of the run.
    std::vector<std::string> releases = {"Recorder d.Release -> 1", "Enumerator.Release -> 1", "Recorder e.Release -> 1",
                                         "Joliet.Release -> 1", "DiscMaster.Release -> 1"};
    EXPECT_EQ(releases, MainObjectReleases(*fake.log));
}

}  // namespace

TEST(ServiceEndingsTest, DisabledServiceEndsTheRunBeforeAnyDiscMasterIsMade) {
    FakeImapi fake;
    fake.AddRecorder("d");
    TempDir files;
    std::string path = files.WriteFile("a.txt", "data");
    ChildResult run = RunQuarrend(fake, {"-nologo", path}, [&] {
        // A stop request that reports the service still running: it cannot be stopped.
        fake.service->ScriptControl({{ERROR_SUCCESS, SERVICE_RUNNING, true}});
    });
    EXPECT_EQ("IMAPI Service is disabled. Cannot continue. Enable IMAPI service and try again\n\n", run.output);
    // This is ERROR_SERVICE_DISABLED, 1058 or 0x422, in HRESULT form with the Win32 facility 7.
    // The cast is needed because the status is a signed int and the value comes out negative.
    EXPECT_EQ(static_cast<int>(0x80070422u), run.wholeStatus);
    EXPECT_NE(0, run.shellStatus);
    EXPECT_TRUE(fake.log->Entries().empty());
}

// Only a service known to be unusable stops the run. When the query itself fails, the run prints
// the error code, 5 for access denied, and goes on; having no files to write, it ends with 0.
TEST(ServiceEndingsTest, AFailedStatusQueryStillGoesOnToTheDiscMaster) {
    FakeImapi fake;
    fake.AddRecorder("d");
    ChildResult run = RunQuarrend(fake, {"-nologo"}, [&] {
        fake.service->ScriptQuery({{ERROR_ACCESS_DENIED, SERVICE_STOPPED, false}});
    });
    EXPECT_EQ("Failed to query service status - 00000005\r\n", run.output);
    EXPECT_EQ(0, run.wholeStatus);
    EXPECT_TRUE(fake.log->Contains("DiscMaster.Open()"));
}
