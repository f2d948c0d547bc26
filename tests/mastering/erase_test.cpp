// The full erase: its messages, its three recorder calls, and the failure exit inside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mastering/erase.h"
#include "records/options.h"
#include "support/child_process.h"
#include "support/fake_imapi.h"

namespace {

const char kFullEraseMessage[] =
    "\nErasing disk. This could take from 10-15 min up to an hour depending on the recorder...\n";

// EraseDisc runs in a child process, while the fake's log is read here after the child has ended,
// so its entries have to come across the process boundary. The order matters: the recorder is
// opened exclusively before the erase and closed after it.
TEST(EraseDiscTest, OpensErasesFullyClosesAndAnswersZero) {
    FakeImapi fake;
    FakeRecorder* recorder = fake.AddRecorder("e");
    ChildResult run = RunInChild([&] { return EraseDisc(recorder); });
    EXPECT_EQ(std::string(kFullEraseMessage) + "...done\n", run.output);
    EXPECT_EQ(0, run.wholeStatus);
    std::vector<std::string> expected = {"Recorder e.OpenExclusive()", "Recorder e.Erase(1)", "Recorder e.Close()"};
    EXPECT_EQ(expected, fake.log->Entries());
}

// callsMade counts the failing call too: when Erase fails, OpenExclusive and Erase are logged,
// which makes 2, and Close is not.
TEST(EraseDiscTest, FailingCallEndsTheRunWithoutDoneOrClose) {
    const struct {
        const char* method;
        HRESULT result;
        const char* message;
        size_t callsMade;
    } cases[] = {
        {"OpenExclusive", IMAPI_E_DEVICE_NOTACCESSIBLE, "The device cannot be used or is already in use. ", 1},
        {"Erase", IMAPI_E_MEDIUM_INVALIDTYPE, "The media is not a type that can be used. ", 2},
        {"Close", E_FAIL, "Error occured: 80004005", 3},
    };
    for (const auto& c : cases) {
        FakeImapi fake;
        FakeRecorder* recorder = fake.AddRecorder("e");
        recorder->results[c.method] = c.result;
        // A failure has to end the process inside EraseDisc. If the result were merely returned,
        // the added 100 would make the status differ from c.result.
        ChildResult run = RunInChild([&] { return EraseDisc(recorder) + 100; });
        EXPECT_EQ(std::string(kFullEraseMessage) + c.message, run.output) << c.method;
        EXPECT_EQ(c.result, run.wholeStatus) << c.method;
        EXPECT_EQ(c.callsMade, fake.log->Entries().size()) << c.method;
    }
}

}  // namespace
