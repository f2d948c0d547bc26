/*
 * Plays back prepared answers to service requests and logs each request. Control, Start and Query
 * each record the call, take the next answer from their own script through Next, and return its
 * error; the first two kinds of state, script and position, sit with the log behind one mutex, so
 * a test can change a script while another thread sends requests.
 */
#include "support/scripted_service.h"

#include <cstring>

namespace {

// An answer that fills the status reports the chosen state of a service in its own process, every
// other field zero.
template <typename Status>
void FillStatus(const ScriptedAnswer& answer, Status* status) {
    // Returning early leaves the caller's record untouched, even its old contents.
    if (!answer.fillsStatus) return;
    memset(status, 0, sizeof *status);
    status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status->dwCurrentState = answer.state;
}

}  // namespace

ScriptedService::ScriptedService()
    : controlScript_{{ERROR_SUCCESS, SERVICE_STOP_PENDING, true}},
      queryScript_{{ERROR_SUCCESS, SERVICE_STOPPED, true}, {ERROR_SUCCESS, SERVICE_RUNNING, true}},
      startScript_{ERROR_SUCCESS} {}

void ScriptedService::ScriptControl(std::vector<ScriptedAnswer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A new script starts from its first answer, so the position is reset under the same lock; the
    // log of calls is kept.
    controlScript_ = std::move(answers);
    controlsUsed_ = 0;
}

void ScriptedService::ScriptStart(std::vector<DWORD> errors) {
    std::lock_guard<std::mutex> lock(mutex_);
    startScript_ = std::move(errors);
    startsUsed_ = 0;
}

void ScriptedService::ScriptQuery(std::vector<ScriptedAnswer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    queryScript_ = std::move(answers);
    queriesUsed_ = 0;
}

std::vector<std::string> ScriptedService::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

int ScriptedService::QueryCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int count = 0;
    for (const std::string& call : calls_) count += call == "Query";
    return count;
}

// Picks the answer at *used, staying on the last one once the script runs out: with two answers,
// calls 1, 2 and 3 get entries 0, 1 and 1. The caller must hold the mutex.
template <typename T>
T ScriptedService::Next(const std::vector<T>& script, size_t* used) {
    // An empty script gives a default answer: no error and, for a ScriptedAnswer, a stopped state.
    if (script.empty()) return T{};
    size_t index = *used < script.size() ? *used : script.size() - 1;
    ++*used;
    return script[index];
}

// Called with the mutex held; it is not recursive, so locking here again would be an error.
void ScriptedService::Record(const std::string& call) { calls_.push_back(call); }

DWORD ScriptedService::Control(DWORD control, SERVICE_STATUS* status) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record("Control " + std::to_string(control));
    ScriptedAnswer answer = Next(controlScript_, &controlsUsed_);
    FillStatus(answer, status);
    return answer.error;
}

DWORD ScriptedService::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    Record("Start");
    return Next(startScript_, &startsUsed_);
}

DWORD ScriptedService::Query(SERVICE_STATUS_PROCESS* status) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record("Query");
    ScriptedAnswer answer = Next(queryScript_, &queriesUsed_);
    FillStatus(answer, status);
    return answer.error;
}

std::shared_ptr<ScriptedService> RegisterScriptedService(const std::string& name) {
    auto service = std::make_shared<ScriptedService>();
    // The table and the caller are given the same object, so later script changes reach the
    // registered service.
    RegisterService(name, service);
    return service;
}
