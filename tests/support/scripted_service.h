// A service for the platform's service table that answers from a script and records every request.
//
// Each kind of request (control, start, query) has its own list of answers, used in order; when a list
// runs out its last answer repeats, so a one-entry list answers the same for ever (a service that never
// reaches a state). The default script is a healthy restart: the stop request reports stop pending, the
// first query reports stopped, every later query reports running, and the start request is taken.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/service_table.h"

struct ScriptedAnswer {
    DWORD error = ERROR_SUCCESS;  // the Win32 error the request answers (ERROR_SUCCESS: taken)
    DWORD state = SERVICE_STOPPED;  // the current state written into the status record
    bool fillsStatus = true;        // false: the status record is left exactly as the caller passed it
};

class ScriptedService : public ServiceBehaviour {
public:
    ScriptedService();

    void ScriptControl(std::vector<ScriptedAnswer> answers);
    void ScriptStart(std::vector<DWORD> errors);
    void ScriptQuery(std::vector<ScriptedAnswer> answers);

    // The requests received, in order: "Control 1" (with the control code), "Start", "Query".
    std::vector<std::string> Calls() const;
    int QueryCount() const;

    DWORD Control(DWORD control, SERVICE_STATUS* status) override;
    DWORD Start() override;
    DWORD Query(SERVICE_STATUS_PROCESS* status) override;

private:
    template <typename T>
    static T Next(const std::vector<T>& script, size_t* used);
    void Record(const std::string& call);

    mutable std::mutex mutex_;
    std::vector<ScriptedAnswer> controlScript_, queryScript_;
    std::vector<DWORD> startScript_;
    size_t controlsUsed_ = 0, startsUsed_ = 0, queriesUsed_ = 0;
    std::vector<std::string> calls_;
};

// Registers a new scripted service under the name (by default the disc-mastering service) and returns
// it; the test keeps it to change the script and read the calls. UnregisterService removes it.
std::shared_ptr<ScriptedService> RegisterScriptedService(const std::string& name = "IMAPISERVICE");
