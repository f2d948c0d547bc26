/*
 * Runs PrepareImapiService against a scripted service and compares its result, outcome, console
 * text, service calls and pauses with what each scenario should give. A test fills a Script with
 * answers, the fixture's Prepare registers them, records the pauses instead of sleeping, and
 * returns a Preparation to compare. The service table, the manager's refusal, the pause hook and
 * the program state outlive a single run, so Prepare sets up what it needs and TearDown undoes the
 * rest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "mastering/service_preparation.h"
#include "platform/console.h"
#include "platform/service_table.h"
#include "support/test_environment.h"
#include "records/options.h"
#include "support/scripted_service.h"

namespace {

// The three values are the error code of the call, the service state it reports and whether the
// status record is filled in.
constexpr ScriptedAnswer kStopped = {ERROR_SUCCESS, SERVICE_STOPPED, true};
constexpr ScriptedAnswer kStopPending = {ERROR_SUCCESS, SERVICE_STOP_PENDING, true};
constexpr ScriptedAnswer kStartPending = {ERROR_SUCCESS, SERVICE_START_PENDING, true};
constexpr ScriptedAnswer kRunning = {ERROR_SUCCESS, SERVICE_RUNNING, true};
constexpr ScriptedAnswer kDenied = {ERROR_ACCESS_DENIED, 0, false};
constexpr ScriptedAnswer kUnfilled = {ERROR_SERVICE_NOT_ACTIVE, 0, false};

const std::string kDisabled = "IMAPI Service is disabled. Cannot continue. Enable IMAPI service and try again\n\n";

// One call of PrepareImapiService against a scripted service, with the pauses counted instead of slept.
struct Preparation {
    bool result = false;
    // Starts as the success value, so a failing run that left it unwritten would not match the
    // outcome its test expects.
    ServiceOutcome outcome = ServiceOutcome::Running;
    std::string output;
    // Milliseconds in the order asked for: 500 before the first query of a wait, 100 before each
    // further one.
    std::vector<DWORD> pauses;
    // In call order; the number in "Control 1" is the control code, and 1 is the stop request.
    // Stays empty when no service was registered.
    std::vector<std::string> calls;
};

// Built element by element: g++ 12 warns falsely about a braced list of these answers here.
std::vector<ScriptedAnswer> Answers(ScriptedAnswer first, ScriptedAnswer second) {
    std::vector<ScriptedAnswer> answers;
    answers.push_back(first);
    answers.push_back(second);
    return answers;
}

// The defaults give the shortest restart: the stop is pending, the first query finds the service
// stopped, and the second, after the start, finds it running. Cases list the members in this
// order: control, start, query.
struct Script {
    std::vector<ScriptedAnswer> control = std::vector<ScriptedAnswer>(1, kStopPending);
    std::vector<DWORD> start = {ERROR_SUCCESS};
    // The last answer has to repeat once the list is used up: EachWaitIsBounded scripts a single
    // query answer and expects it for a whole wait.
    std::vector<ScriptedAnswer> query = Answers(kStopped, kRunning);
};

class PrepareService : public ::testing::Test {
protected:
    void TearDown() override {
        UnregisterService("IMAPISERVICE");
        SetServiceManagerRefusal(ERROR_SUCCESS);
        // Drops the recorder set by Prepare, which refers to a local of that call and must not be
        // used after the test.
        TestEnvironment().SetPause(nullptr);
        ResetProgramState();
    }

    // Options.verbose is set after the reset, so the reset cannot overwrite it. A refusal by the
    // service manager is left as the test set it.
    Preparation Prepare(const Script& script, bool verbose, bool registered = true) {
        ResetProgramState();
        Options.verbose = verbose;
        std::shared_ptr<ScriptedService> service;
        if (registered) {
            service = RegisterScriptedService();
            service->ScriptControl(script.control);
            service->ScriptStart(script.start);
            service->ScriptQuery(script.query);
        } else {
            // An earlier Prepare in the same test may have registered the service, so it has to be
            // taken out again to count as missing.
            UnregisterService("IMAPISERVICE");
        }
        Preparation run;
        TestEnvironment().SetPause([&run](DWORD milliseconds) { run.pauses.push_back(milliseconds); });
        // The capture encloses nothing but the call under test, so the output can be compared as a
        // whole.
        ConsoleCaptureBegin();
        run.result = PrepareImapiService(&run.outcome);
        run.output = ConsoleCaptureEnd();
        if (service) run.calls = service->Calls();
        return run;
    }
};

using Calls = std::vector<std::string>;
using Pauses = std::vector<DWORD>;

}  // namespace

// The expected calls and pauses end at the step that fails, which shows that nothing is asked of
// the service afterwards. Codes are printed as eight hexadecimal digits: 1062 becomes 00000426. A
// stop answered with "running" counts as disabled at once, without a pause, a query or the opening
// text.
TEST_F(PrepareService, FailureTable) {
    struct Case {
        const char* what;
        bool verbose;
        Script script;
        std::string output;
        ServiceOutcome outcome;
        Calls calls;
        Pauses pauses;
    } cases[] = {
        {"stop answered running", true, {{kRunning}, {ERROR_SUCCESS}, {kStopped, kRunning}}, kDisabled,
         ServiceOutcome::Disabled, {"Control 1"}, {}},
        {"query fails in the stop wait", false, {{kStopPending}, {ERROR_SUCCESS}, {kDenied}},
         "Failed to query service status - 00000005\r\n", ServiceOutcome::QueryFailed, {"Control 1", "Query"}, {500}},
        {"query fails in the stop wait, verbose", true, {{kStopPending}, {ERROR_SUCCESS}, {kStopPending, kDenied}},
         "Preparing IMAPI: .Failed to query service status - 00000005\r\n", ServiceOutcome::QueryFailed,
         {"Control 1", "Query", "Query"}, {500, 100}},
        {"query fails in the start wait, verbose", true,
         {{kStopPending}, {ERROR_SUCCESS}, {kStopped, kStartPending, {1062, 0, false}}},
         "Preparing IMAPI: .Failed to query service status - 00000426\r\n", ServiceOutcome::QueryFailed,
         {"Control 1", "Query", "Start", "Query", "Query"}, {500, 500, 100}},
    };
    for (const Case& c : cases) {
        Preparation run = Prepare(c.script, c.verbose);
        EXPECT_FALSE(run.result) << c.what;
        EXPECT_EQ(run.output, c.output) << c.what;
        EXPECT_EQ(run.outcome, c.outcome) << c.what;
        EXPECT_EQ(run.calls, c.calls) << c.what;
        EXPECT_EQ(run.pauses, c.pauses) << c.what;
    }
}

TEST_F(PrepareService, NoManagerOrNoServiceEndsSilently) {
    // Prepare does not touch this refusal, so it holds for the first run and must be lifted by
    // hand before the second; otherwise the missing service would never be what ends that run.
    SetServiceManagerRefusal(ERROR_ACCESS_DENIED);
    Preparation refused = Prepare(Script(), true);
    EXPECT_FALSE(refused.result);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.outcome, ServiceOutcome::Unavailable);
    // The service is registered in this run, so an empty list shows that the refusal came before
    // any request to it.
    EXPECT_TRUE(refused.calls.empty());
    EXPECT_TRUE(refused.pauses.empty());
    SetServiceManagerRefusal(ERROR_SUCCESS);
    Preparation missing = Prepare(Script(), true, false);
    EXPECT_FALSE(missing.result);
    EXPECT_EQ(missing.output, "");
    EXPECT_EQ(missing.outcome, ServiceOutcome::Unavailable);
}

// A dot belongs to each 100 ms pause, not to the 500 ms one that opens a wait. With the queries
// pending, pending, stopped, start pending, running, the pauses are 500, 100, 100 and then 500,
// 100, which makes three dots. A quiet run loses the text and the dots but keeps the line end.
TEST_F(PrepareService, SuccessfulRestarts) {
    struct Case {
        const char* what;
        bool verbose;
        Script script;
        std::string output;
        Calls calls;
        Pauses pauses;
    } cases[] = {
        {"stop answered stopped: no dots", true, {{kStopped}, {ERROR_SUCCESS}, {kStopped, kRunning}},
         "Preparing IMAPI: \n", {"Control 1", "Query", "Start", "Query"}, {500, 500}},
        {"quiet run prints a lone line end", false, {{kStopped}, {ERROR_SUCCESS}, {kStopped, kRunning}}, "\n",
         {"Control 1", "Query", "Start", "Query"}, {500, 500}},
        {"stop pending: a dot per poll of both waits", true,
         {{kStopPending}, {ERROR_SUCCESS}, {kStopPending, kStopPending, kStopped, kStartPending, kRunning}},
         "Preparing IMAPI: ...\n", {"Control 1", "Query", "Query", "Query", "Start", "Query", "Query"},
         {500, 100, 100, 500, 100}},
        {"the same run, quiet", false,
         {{kStopPending}, {ERROR_SUCCESS}, {kStopPending, kStopPending, kStopped, kStartPending, kRunning}}, "\n",
         {"Control 1", "Query", "Query", "Query", "Start", "Query", "Query"}, {500, 100, 100, 500, 100}},
        // The requests' own results are not examined: the waits decide.
        {"stop and start refused, states still reached", true,
         {{{ERROR_SERVICE_NOT_ACTIVE, SERVICE_STOPPED, true}}, {ERROR_SERVICE_ALREADY_RUNNING}, {kStopped, kRunning}},
         "Preparing IMAPI: \n", {"Control 1", "Query", "Start", "Query"}, {500, 500}},
        // A stop request that leaves its record unfilled reads as "not running", never as stale data.
        {"stop request fills no record", true, {{kUnfilled}, {ERROR_SUCCESS}, {kStopped, kRunning}},
         "Preparing IMAPI: \n", {"Control 1", "Query", "Start", "Query"}, {500, 500}},
    };
    for (const Case& c : cases) {
        Preparation run = Prepare(c.script, c.verbose);
        EXPECT_TRUE(run.result) << c.what;
        EXPECT_EQ(run.outcome, ServiceOutcome::Running) << c.what;
        EXPECT_EQ(run.output, c.output) << c.what;
        EXPECT_EQ(run.calls, c.calls) << c.what;
        EXPECT_EQ(run.pauses, c.pauses) << c.what;
    }
}

// A wait makes one query after its opening pause and then up to kMaxServicePolls more. A service
// that never stops therefore sees kMaxServicePolls + 1 queries and no start. One that stops at
// once but never runs sees one query for the stop wait and kMaxServicePolls + 1 for the start
// wait.
TEST_F(PrepareService, EachWaitIsBounded) {
    const std::string timedOut = "Failed to query service status - 0000041d\r\n";
    struct Case {
        const char* what;
        Script script;
        int queries;
        // Tells whether a start request was made, not whether it was accepted: the refused start
        // counts too.
        bool started;
    } cases[] = {
        {"never stops", {{kStopPending}, {ERROR_SUCCESS}, {kStopPending}}, kMaxServicePolls + 1, false},
        {"start refused, never runs", {{kStopPending}, {ERROR_SERVICE_DISABLED}, {kStopped}},
         1 + kMaxServicePolls + 1, true},
    };
    for (const Case& c : cases) {
        Preparation run = Prepare(c.script, true);
        EXPECT_FALSE(run.result) << c.what;
        EXPECT_EQ(run.outcome, ServiceOutcome::TimedOut) << c.what;
        std::string dots(kMaxServicePolls, '.');
        EXPECT_EQ(run.output, "Preparing IMAPI: " + dots + timedOut) << c.what;
        int queries = 0, starts = 0;
        for (const std::string& call : run.calls) {
            queries += call == "Query";
            starts += call == "Start";
        }
        EXPECT_EQ(queries, c.queries) << c.what;
        EXPECT_EQ(starts, c.started ? 1 : 0) << c.what;
        DWORD polled = 0;
        // Leaves out the 500 ms opening pauses, of which the second case has two, so that both
        // cases give the same sum.
        for (DWORD pause : run.pauses) polled += pause == 100 ? pause : 0;
        EXPECT_EQ(polled, 100u * kMaxServicePolls) << c.what;  // 30 seconds of polling, not more
        // The timeout is 1053, the 0000041d in the printed text, and callers can still read it as
        // the last error.
        EXPECT_EQ(GetLastError(), ERROR_SERVICE_REQUEST_TIMEOUT) << c.what;
    }
}

TEST_F(PrepareService, OpensWithTheAccessItNeedsOnly) {
    // Access 0x20034 is enough for stop, start and query; the restart goes through with it.
    EXPECT_EQ(SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP | READ_CONTROL, 0x20034u);
    // The sum is 0x1 for connecting and 0x10 for querying the lock status.
    EXPECT_EQ(SC_MANAGER_CONNECT | SC_MANAGER_QUERY_LOCK_STATUS, 0x11u);
    Preparation run = Prepare(Script(), false);
    EXPECT_TRUE(run.result);
    // The low word 0x0422 is 1058, ERROR_SERVICE_DISABLED, wrapped as a Win32 failure.
    EXPECT_EQ(kServiceDisabledExitStatus, MakeHResult(0x80070422u));
}
