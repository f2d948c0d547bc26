// Restarts the disc-mastering service before the disc master is created.
#pragma once

#include <windows.h>

// How a preparation ended.
enum class ServiceOutcome {
    Running,      // the service was seen running after the start request
    Unavailable,  // the service control manager or the service could not be opened (nothing printed)
    Disabled,     // the service refused to stop: the "disabled" message was printed
    QueryFailed,  // a status query failed: its message was printed
    TimedOut,     // a wait ran out of polls: reported as a failed query with ERROR_SERVICE_REQUEST_TIMEOUT
};

// True only when the service was seen running after the start request.
bool PrepareImapiService();
// The same, telling how it ended.
bool PrepareImapiService(ServiceOutcome* outcome);

// Each wait polls at most this often (every 100 ms: 30 seconds, the time the platform's own service
// control manager gives a service to answer a request).
constexpr int kMaxServicePolls = 300;

// The exit status for a run that ends because the service is disabled, since its message says the
// program cannot continue: the platform's code for a disabled service as an HRESULT (0x80070422).
constexpr HRESULT kServiceDisabledExitStatus = HRESULT_FROM_WIN32(ERROR_SERVICE_DISABLED);
