// The fail-and-exit rule at every checked call of the run: the message, the HRESULT as status, and
// nothing released or closed afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <platform/runtime_exit.h>

#include "frontend/quarrend_run.h"

namespace {

// One checked call, the way to make it fail and what the user must then see. The name becomes part
// of the test's name, so it has to be unique and made of letters, digits and underscores only.
struct FatalCall {
    const char* name;
    std::vector<std::string> extraArguments;
    // The result is passed in rather than fixed in the function, so the code that is injected and
    // the status that is checked both come from the same field.
    std::function<void(FakeImapi&, HRESULT)> fail;
    HRESULT result;
    const char* message;
    // A "%s" stands for the staged file's path, which is known only once the test has made its
    // temporary folder.
    const char* outputBefore;  // what the run printed before the message (after the service's "\n")
};

// How the case shows in test names and reports: readable, and the same in every build.
void PrintTo(const FatalCall& call, std::ostream* out) {
    char code[16];
    snprintf(code, sizeof code, "%08x", static_cast<unsigned>(call.result));
    *out << call.name << " fails with " << code;
}

// Fails only the second call of a method, for the two SetActiveDiscRecorder calls.
std::function<void(FakeImapi&, HRESULT)> FailSecondCall(const char* method) {
    return [method](FakeImapi& fake, HRESULT result) {
        // The counter is shared through a pointer because the hook may be copied, and because a
        // lambda that is not mutable could not change a counter it held by value.
        auto calls = std::make_shared<int>(0);
        fake.discMaster->hooks[method] = [&fake, calls, method, result] {
            // The failure is set from within the second call, so it works only if the fake runs
            // the hook before it looks up the result. The first call finds no entry and succeeds.
            if (++*calls == 2) fake.discMaster->results[method] = result;
        };
    };
}

// The text before the message shows how far the run got. A failed quick erase has its heading but
// no "...done", while a failed Close comes after "...done", since recording has already been
// reported as finished. Codes without a sentence of their own, as in "create" and "advise", are
// shown in hex.
const FatalCall kFatalCalls[] = {
    {"create", {}, [](FakeImapi& f, HRESULT r) { f.createResult = r; }, REGDB_E_CLASSNOTREG,
     "Error occured: 80040154", ""},
    {"open", {}, [](FakeImapi& f, HRESULT r) { f.discMaster->results["Open"] = r; }, IMAPI_E_ALREADYOPEN,
     "A call to IDiscMaster::Open has already been made against this object by your application. ", ""},
    {"format", {}, [](FakeImapi& f, HRESULT r) { f.discMaster->results["SetActiveDiscMasterFormat"] = r; },
     IMAPI_E_WRONGFORMAT,
     "A call to IJolietDiscMaster has been made when IRedbookDiscMaster is the active format, or vice versa. To use "
     "a different format, change the format and clear the image file contents. ",
     ""},
    {"enumerate", {}, [](FakeImapi& f, HRESULT r) { f.discMaster->results["EnumDiscRecorders"] = r; },
     IMAPI_E_NOTOPENED, "A call to IDiscMaster::Open has not been made.", ""},
    {"firstActive", {}, [](FakeImapi& f, HRESULT r) { f.discMaster->results["SetActiveDiscRecorder"] = r; },
     IMAPI_E_DEVICE_NOTPRESENT, "The device is not present or has been removed. ", ""},
    {"quickOpen", {"-e"}, [](FakeImapi& f, HRESULT r) { f.enumerator->recorders[0]->results["OpenExclusive"] = r; },
     IMAPI_E_DEVICE_STILL_IN_USE,
     "Another application is already using this device, so IMAPI cannot access the device. ", "Erasing disk...\n"},
    {"quickErase", {"-e"}, [](FakeImapi& f, HRESULT r) { f.enumerator->recorders[0]->results["Erase"] = r; },
     IMAPI_E_MEDIUM_INVALIDTYPE, "The media is not a type that can be used. ", "Erasing disk...\n"},
    {"quickClose", {"-e"}, [](FakeImapi& f, HRESULT r) { f.enumerator->recorders[0]->results["Close"] = r; },
     IMAPI_E_GENERIC, "A generic error occurred. ", "Erasing disk...\n"},
    {"secondActive", {}, FailSecondCall("SetActiveDiscRecorder"), IMAPI_E_NOACTIVERECORDER,
     "An active disc recorder has not been selected using IDiscMaster::SetActiveDiscRecorder. ", ""},
    {"advise", {}, [](FakeImapi& f, HRESULT r) { f.discMaster->results["ProgressAdvise"] = r; }, E_OUTOFMEMORY,
     "Error occured: 8007000e", ""},
    {"addData", {}, [](FakeImapi& f, HRESULT r) { f.joliet->results["AddData"] = r; }, IMAPI_E_BADJOLIETNAME,
     "The application tried to add a badly named element to a disc. ", "Adding %s\n"},
    {"record", {}, [](FakeImapi& f, HRESULT r) { f.discMaster->results["RecordDisc"] = r; }, IMAPI_E_DISCFULL,
     "The disc cannot hold any more data. ", "Adding %s\n\nRecording disk...\n"},
    {"close", {}, [](FakeImapi& f, HRESULT r) { f.discMaster->results["Close"] = r; }, IMAPI_E_NOTOPENED,
     "A call to IDiscMaster::Open has not been made.", "Adding %s\n\nRecording disk...\n...done\n"},
};

class RunFailureTest : public ::testing::TestWithParam<FatalCall> {};

TEST_P(RunFailureTest, ReportsOnceAndEndsWithTheResult) {
    const FatalCall& c = GetParam();
    TempDir files;
    std::string path = files.WriteFile("a.txt", "data");
    FakeImapi fake;
    fake.AddRecorder("d");
    c.fail(fake, c.result);
    std::vector<std::string> arguments = {"-nologo"};
    arguments.insert(arguments.end(), c.extraArguments.begin(), c.extraArguments.end());
    // The file comes last in every case, so the run does not end early for want of files and gets
    // as far as the later calls.
    arguments.push_back(path);

    ChildResult run = RunQuarrend(fake, arguments);

    std::string before = c.outputBefore;
    size_t mark = before.find("%s");
    if (mark != std::string::npos) before.replace(mark, 2, path);
    // The message must be the last thing printed and appear only once; any further output, or a
    // second report of the same failure, breaks the equality.
    EXPECT_EQ("\n" + before + c.message, run.output);
    EXPECT_EQ(c.result, run.wholeStatus);
    EXPECT_EQ(ShellExitStatus(c.result), run.shellStatus);
    // The run ends on the spot, so not even the objects it already holds are released.
    EXPECT_TRUE(MainObjectReleases(*fake.log).empty());
}

INSTANTIATE_TEST_SUITE_P(Calls, RunFailureTest, ::testing::ValuesIn(kFatalCalls),
                         [](const ::testing::TestParamInfo<FatalCall>& info) { return info.param.name; });

TEST(RunFailureTest, FailedEraseKeepsTheRecorderOpen) {
    FakeImapi fake;
    FakeRecorder* recorder = fake.AddRecorder("d");
    recorder->results["Erase"] = IMAPI_E_MEDIUM_INVALIDTYPE;
    ChildResult run = RunQuarrend(fake, {"-nologo", "-e"});
    EXPECT_EQ("\nErasing disk...\nThe media is not a type that can be used. ", run.output);
    // The number is written out, so this also pins the value behind IMAPI_E_MEDIUM_INVALIDTYPE.
    EXPECT_EQ(static_cast<int>(0x80040210u), run.wholeStatus);
    // Close would normally follow the erase directly, but the run has already ended by then.
    EXPECT_FALSE(fake.log->Contains("Recorder d.Close()"));
}

// Only codes with the top bit set are failures. S_FALSE is 1, so comparing with S_OK instead would
// end this run at Open.
TEST(RunFailureTest, SuccessCodesOtherThanZeroLetTheRunGoOn) {
    TempDir files;
    std::string path = files.WriteFile("a.txt", "data");
    FakeImapi fake;
    fake.AddRecorder("d");
    fake.discMaster->results["RecordDisc"] = S_FALSE;
    fake.discMaster->results["Open"] = S_FALSE;
    fake.joliet->results["AddData"] = IMAPI_S_PROPERTIESIGNORED;
    ChildResult run = RunQuarrend(fake, {"-nologo", path});
    EXPECT_EQ("\nAdding " + path + "\n\nRecording disk...\n...done\n", run.output);
    // The success codes are not passed on either: the status is 0, not the S_FALSE of RecordDisc.
    EXPECT_EQ(0, run.wholeStatus);
}

}  // namespace
