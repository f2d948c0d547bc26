/*
 * Plays a service's state machine in memory, without a timer or thread. Control, Start and Query
 * each take the mutex and first complete a pending state whose time is up, so a transition takes
 * effect at the next call. Only then do they judge the request against the state.
 */
#include "platform/imapi/imapi_service.h"

#include <unistd.h>

#include <chrono>
#include <cstring>

#include <windows.h>

namespace {

constexpr DWORD SERVICE_ACCEPT_STOP = 0x1;
constexpr DWORD kPendingWaitHint = 1000;
constexpr int64_t kPendingMilliseconds = 100;

int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ImapiService::ImapiService(std::function<int64_t()> clock) : clock_(clock ? std::move(clock) : SteadyMilliseconds) {}

void ImapiService::Enter(DWORD pendingState) {
    state_ = pendingState;
    checkPoint_ = 1;
    pendingSince_ = clock_();
}

// A pending state ends once it has lasted its time, as a real service finishes stopping or starting.
void ImapiService::CompleteTransition() {
    // A stop entered at 1000 is still pending at 1099 and becomes stopped at the first call from
    // 1100 on. In a settled state nothing below matches.
    if (clock_() - pendingSince_ < kPendingMilliseconds) return;
    if (state_ == SERVICE_STOP_PENDING) state_ = SERVICE_STOPPED;
    if (state_ == SERVICE_START_PENDING) state_ = SERVICE_RUNNING;
}

void ImapiService::Fill(SERVICE_STATUS* status) const {
    memset(status, 0, sizeof *status);
    status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status->dwCurrentState = state_;
    status->dwControlsAccepted = state_ == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    bool pending = state_ == SERVICE_STOP_PENDING || state_ == SERVICE_START_PENDING;
    status->dwCheckPoint = pending ? checkPoint_ : 0;
    status->dwWaitHint = pending ? kPendingWaitHint : 0;
}

DWORD ImapiService::Control(DWORD control, SERVICE_STATUS* status) {
    std::lock_guard<std::mutex> lock(mutex_);
    CompleteTransition();
    DWORD error = ERROR_SUCCESS;
    if (control == SERVICE_CONTROL_STOP) {
        if (state_ == SERVICE_STOPPED)
            error = ERROR_SERVICE_NOT_ACTIVE;
        else if (state_ != SERVICE_RUNNING)
            error = ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
        else
            Enter(SERVICE_STOP_PENDING);
    } else if (control != SERVICE_CONTROL_INTERROGATE) {
        error = ERROR_INVALID_SERVICE_CONTROL;
    }
    // Filled in on errors too, so that a refused caller still learns the current state.
    Fill(status);
    return error;
}

DWORD ImapiService::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    CompleteTransition();
    // A pending stop also counts as running here: a start is accepted only once the stop has
    // completed.
    if (state_ != SERVICE_STOPPED) return ERROR_SERVICE_ALREADY_RUNNING;
    Enter(SERVICE_START_PENDING);
    return ERROR_SUCCESS;
}

DWORD ImapiService::Query(SERVICE_STATUS_PROCESS* status) {
    std::lock_guard<std::mutex> lock(mutex_);
    CompleteTransition();
    SERVICE_STATUS current;
    Fill(&current);
    memset(status, 0, sizeof *status);
    // SERVICE_STATUS_PROCESS begins with the same fields as SERVICE_STATUS, so the copy fills that
    // part and leaves the process id and flags to be set.
    memcpy(status, &current, sizeof current);
    status->dwProcessId = static_cast<DWORD>(getpid());
    return ERROR_SUCCESS;
}
