// The disc-mastering service is restarted on every run: asked to stop, awaited until stopped, started
// and awaited until running. The waits poll the service control manager; each is bounded so that a
// service that never reaches the state (one whose start request was refused, say) cannot hold the
// run for ever.
#include "mastering/service_preparation.h"

#include <cstring>

#include "platform/console.h"
#include "records/options.h"

namespace {

constexpr char kServiceName[] = "IMAPISERVICE";
constexpr DWORD kManagerAccess = SC_MANAGER_CONNECT | SC_MANAGER_QUERY_LOCK_STATUS;  // 0x11
constexpr DWORD kServiceAccess = SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP | READ_CONTROL;  // 0x20034
constexpr DWORD kSettlePause = 500;
constexpr DWORD kPollInterval = 100;

void ReportQueryFailure(DWORD error) {
    ConsolePrintf("Failed to query service status - %08x\r\n", static_cast<unsigned>(error));
}

// Only a stop request answered with the running state means the service will not stop. The record
// starts zeroed, so a request that fails without filling it reads as "not running" and the waits
// decide.
bool RequestStop(SC_HANDLE service) {
    SERVICE_STATUS status;
    memset(&status, 0, sizeof status);
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    return status.dwCurrentState != SERVICE_RUNNING;
}

// Polls until the service reports the state; a failed query or a wait that runs out of polls is
// reported and ends the wait.
bool AwaitState(SC_HANDLE service, DWORD state, ServiceOutcome* outcome) {
    for (int polls = 0;; ++polls) {
        SERVICE_STATUS_PROCESS status;
        memset(&status, 0, sizeof status);
        DWORD needed = 0;
        if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                  sizeof status, &needed)) {
            ReportQueryFailure(GetLastError());
            *outcome = ServiceOutcome::QueryFailed;
            return false;
        }
        if (status.dwCurrentState == state) return true;
        if (polls == kMaxServicePolls) {
            SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
            ReportQueryFailure(ERROR_SERVICE_REQUEST_TIMEOUT);
            *outcome = ServiceOutcome::TimedOut;
            return false;
        }
        Sleep(kPollInterval);
        if (Options.verbose) ConsolePrintf(".");
    }
}

bool RestartService(SC_HANDLE service, ServiceOutcome* outcome) {
    if (!RequestStop(service)) {
        ConsolePrintf("IMAPI Service is disabled. Cannot continue. Enable IMAPI service and try again\n\n");
        *outcome = ServiceOutcome::Disabled;
        return false;
    }
    if (Options.verbose) ConsolePrintf("Preparing IMAPI: ");
    Sleep(kSettlePause);
    if (!AwaitState(service, SERVICE_STOPPED, outcome)) return false;
    StartServiceA(service, 0, nullptr);  // a refused start shows in the wait
    Sleep(kSettlePause);
    if (!AwaitState(service, SERVICE_RUNNING, outcome)) return false;
    ConsolePrintf("\n");
    *outcome = ServiceOutcome::Running;
    return true;
}

}  // namespace

bool PrepareImapiService(ServiceOutcome* outcome) {
    *outcome = ServiceOutcome::Unavailable;
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, kManagerAccess);
    if (manager == nullptr) return false;
    SC_HANDLE service = OpenServiceA(manager, kServiceName, kServiceAccess);
    bool running = service != nullptr && RestartService(service, outcome);
    if (service != nullptr) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return running;
}

bool PrepareImapiService() {
    ServiceOutcome outcome;
    return PrepareImapiService(&outcome);
}
