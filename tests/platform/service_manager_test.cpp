/*
 * Drives the Win32 service functions against a scripted service registered as "TestService",
 * checking results, error codes and which requests get through. The fixture registers the service
 * and opens a manager handle, and each test opens service handles from it with the rights it
 * needs. The service plays back answers set by a script and records its calls, so a test can tell
 * a request refused beforehand from one the service itself answered. Registration and the refusal
 * setting outlast a single test, so the teardown undoes both.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <windows.h>

#include "platform/service_table.h"
#include "support/scripted_service.h"

namespace {

// Leaves out SERVICE_INTERROGATE; ControlsOutsideTheAllowedSetAreRefused relies on that to get
// ERROR_ACCESS_DENIED.
constexpr DWORD kQueryStartStop = SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP | READ_CONTROL;

class ServiceManager : public ::testing::Test {
protected:
    void SetUp() override {
        service = RegisterScriptedService("TestService");
        manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_QUERY_LOCK_STATUS);
        ASSERT_NE(manager, nullptr);
    }
    // The refusal must be lifted here: left in place, it would make OpenSCManagerA fail in the
    // next test's SetUp.
    void TearDown() override {
        EXPECT_TRUE(CloseServiceHandle(manager));
        UnregisterService("TestService");
        SetServiceManagerRefusal(ERROR_SUCCESS);
    }

    // Answers null on failure with the reason in GetLastError; the caller closes the handle.
    SC_HANDLE Open(DWORD access) { return OpenServiceA(manager, "TestService", access); }

    std::shared_ptr<ScriptedService> service;
    SC_HANDLE manager = nullptr;
};

}  // namespace

TEST_F(ServiceManager, OpensServicesByNameIgnoringCase) {
    SC_HANDLE handle = OpenServiceA(manager, "testSERVICE", kQueryStartStop);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(CloseServiceHandle(handle));
    // Cleared first, so that the code read below must come from the failing call and not from an
    // earlier one.
    SetLastError(0);
    EXPECT_EQ(OpenServiceA(manager, "NoSuchService", kQueryStartStop), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(OpenServiceA(manager, "", kQueryStartStop), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(ServiceManager, TheManagerOpensOnlyLocallyAndWhenNotRefused) {
    struct Case {
        const char* what;
        LPCSTR machine;
        LPCSTR database;
        DWORD refusal;
        DWORD error;  // ERROR_SUCCESS: it opens
    } cases[] = {
        {"local, active database", "", "ServicesActive", ERROR_SUCCESS, ERROR_SUCCESS},
        {"remote machine", "otherhost", nullptr, ERROR_SUCCESS, 1722},
        {"other database", nullptr, "ServicesFailed", ERROR_SUCCESS, 1065},
        {"missing rights", nullptr, nullptr, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        // Set on every pass, so one row's refusal does not carry over to the next. The last row
        // leaves it on and TearDown lifts it; the fixture's manager handle was opened before.
        SetServiceManagerRefusal(c.refusal);
        SetLastError(0);
        SC_HANDLE handle = OpenSCManagerA(c.machine, c.database, SC_MANAGER_CONNECT);
        // Compares both ways: a row with an error must fail to open, and a row with ERROR_SUCCESS
        // must open.
        EXPECT_EQ(handle != nullptr, c.error == ERROR_SUCCESS) << c.what;
        if (handle) {
            CloseServiceHandle(handle);
        } else {
            EXPECT_EQ(GetLastError(), c.error) << c.what;
        }
    }
}

// Rights are fixed when the handle is opened and checked on each request. Generic rights stand for
// sets of specific ones: generic execute lets stop and start through but not the status query,
// while generic read does the reverse.
TEST_F(ServiceManager, EachRequestNeedsItsAccessRight) {
    struct Case {
        const char* what;
        DWORD access;
        bool stop, start, query;
    } cases[] = {
        {"query, start, stop", kQueryStartStop, true, true, true},
        {"query only", SERVICE_QUERY_STATUS, false, false, true},
        {"generic execute", 0x20000000, true, true, false},
        {"generic read", GENERIC_READ, false, false, true},
        {"no rights", 0, false, false, false},
    };
    for (const Case& c : cases) {
        SC_HANDLE handle = Open(c.access);
        ASSERT_NE(handle, nullptr) << c.what;
        SERVICE_STATUS status;
        SERVICE_STATUS_PROCESS process;
        DWORD needed = 0;
        // The braces evaluate in order, so stop, start and query have all been made, in that
        // sequence, before the first result is compared.
        struct Request {
            bool allowed;
            BOOL result;
        } requests[] = {
            {c.stop, ControlService(handle, SERVICE_CONTROL_STOP, &status)},
            {c.start, StartServiceA(handle, 0, nullptr)},
            {c.query, QueryServiceStatusEx(handle, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&process),
                                           sizeof process, &needed)},
        };
        for (const Request& request : requests) {
            EXPECT_EQ(request.result != FALSE, request.allowed) << c.what;
        }
        CloseServiceHandle(handle);
    }
    // The table only tells allowed from refused; this part also checks the error code of a
    // refusal.
    SetLastError(0);
    SC_HANDLE handle = Open(SERVICE_QUERY_STATUS);
    EXPECT_FALSE(StartServiceA(handle, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseServiceHandle(handle);
    // An unknown right already fails the opening, unlike access 0, which opens a handle that
    // allows none of the three requests.
    EXPECT_EQ(Open(0x00400000), nullptr);  // a right that does not exist
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(ServiceManager, RequestsReachTheServiceAndItsAnswersComeBack) {
    // An answer holds the error code, the state to report and whether to fill the status record.
    // This one fails the control and still fills the record.
    service->ScriptControl({{ERROR_SERVICE_NOT_ACTIVE, SERVICE_STOPPED, true}});
    service->ScriptStart({ERROR_SERVICE_ALREADY_RUNNING});
    service->ScriptQuery({{ERROR_SUCCESS, SERVICE_START_PENDING, true}});
    SC_HANDLE handle = Open(kQueryStartStop);
    SERVICE_STATUS status;
    // Filled with 0xFF so that SERVICE_STOPPED can only be there if the call wrote it.
    memset(&status, 0xFF, sizeof status);
    EXPECT_FALSE(ControlService(handle, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);  // the record is filled also on this failure
    EXPECT_FALSE(StartServiceA(handle, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
    // Room for the 36-byte record at an offset of one byte: 1 + 36 = 37, which fits in 40.
    BYTE buffer[40];
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceStatusEx(handle, SC_STATUS_PROCESS_INFO, buffer + 1, 36, &needed));  // unaligned
    SERVICE_STATUS_PROCESS process;
    // Copied out because reading the record through a misaligned pointer would be undefined
    // behavior.
    memcpy(&process, buffer + 1, sizeof process);
    EXPECT_EQ(process.dwCurrentState, SERVICE_START_PENDING);
    // The record shows order as well as content: the 1 is the value of SERVICE_CONTROL_STOP.
    EXPECT_EQ(service->Calls(), (std::vector<std::string>{"Control 1", "Start", "Query"}));
    CloseServiceHandle(handle);
}

TEST_F(ServiceManager, StatusQueryChecksLevelAndBuffer) {
    SC_HANDLE handle = Open(kQueryStartStop);
    SERVICE_STATUS_PROCESS process;
    DWORD needed = 0;
    // One byte short of the 36 the record takes; the call fails but still reports the full size in
    // needed.
    EXPECT_FALSE(QueryServiceStatusEx(handle, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&process), 35, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 36u);
    EXPECT_FALSE(QueryServiceStatusEx(handle, static_cast<SC_STATUS_TYPE>(1), reinterpret_cast<LPBYTE>(&process),
                                      sizeof process, &needed));
    EXPECT_EQ(GetLastError(), 124u);  // ERROR_INVALID_LEVEL
    EXPECT_FALSE(QueryServiceStatusEx(handle, SC_STATUS_PROCESS_INFO, nullptr, 36, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(service->QueryCount(), 0);  // refused before the service is asked
    CloseServiceHandle(handle);
}

TEST_F(ServiceManager, ControlsOutsideTheAllowedSetAreRefused) {
    SC_HANDLE handle = Open(kQueryStartStop);
    SERVICE_STATUS status;
    EXPECT_FALSE(ControlService(handle, 5, &status));  // shutdown is the system's alone
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ControlService(handle, SERVICE_CONTROL_STOP, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Interrogate is a permitted control, so it fails on the handle's rights, not as a bad
    // parameter like control 5.
    EXPECT_FALSE(ControlService(handle, SERVICE_CONTROL_INTERROGATE, &status));  // needs SERVICE_INTERROGATE
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(service->Calls().empty());
    CloseServiceHandle(handle);
}

TEST_F(ServiceManager, ClosedAndWrongHandlesAreInvalid) {
    SC_HANDLE handle = Open(kQueryStartStop);
    ASSERT_TRUE(CloseServiceHandle(handle));
    SERVICE_STATUS status;
    EXPECT_FALSE(ControlService(handle, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseServiceHandle(handle));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The manager handle is still open, so this shows that the kind of handle is checked and not
    // just whether it is open.
    EXPECT_FALSE(StartServiceA(manager, 0, nullptr));  // a manager handle is no service
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(OpenServiceA(nullptr, "TestService", kQueryStartStop), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ServiceManager, AnOpenHandleOutlivesUnregistering) {
    SC_HANDLE handle = Open(kQueryStartStop);
    UnregisterService("TestService");
    // The open handle still reaches the service, while the name can no longer be opened.
    EXPECT_TRUE(StartServiceA(handle, 0, nullptr));
    EXPECT_EQ(Open(kQueryStartStop), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    CloseServiceHandle(handle);
}

TEST(ScriptedServiceFake, RepeatsTheLastAnswerAndLeavesUnfilledRecordsAlone) {
    ScriptedService service;
    // Two answers for four queries: the first is used once, and the second repeats for the
    // remaining three.
    service.ScriptQuery({{ERROR_SUCCESS, SERVICE_STOP_PENDING, true}, {ERROR_ACCESS_DENIED, 0, false}});
    SERVICE_STATUS_PROCESS status;
    memset(&status, 0, sizeof status);
    EXPECT_EQ(service.Query(&status), ERROR_SUCCESS);
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOP_PENDING);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(service.Query(&status), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        // The refused answers do not fill the record, so the state from the first query stays.
        EXPECT_EQ(status.dwCurrentState, SERVICE_STOP_PENDING);
    }
    EXPECT_EQ(service.QueryCount(), 4);
}
