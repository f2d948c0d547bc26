// The platform's in-process service table behind the service control manager calls.
#pragma once

#include <memory>
#include <string>

#include "winsvc.h"

// What a registered service does when the service control manager speaks to it. Each function
// answers a Win32 error code (ERROR_SUCCESS when the request was taken).
class ServiceBehaviour {
public:
    virtual ~ServiceBehaviour() = default;
    // SERVICE_CONTROL_STOP and the like; fills the status as it stands after the request.
    virtual DWORD Control(DWORD control, SERVICE_STATUS* status) = 0;
    virtual DWORD Start() = 0;
    virtual DWORD Query(SERVICE_STATUS_PROCESS* status) = 0;
};

// Registers (or replaces) a service by name; names compare without regard to ASCII case.
void RegisterService(const std::string& name, std::shared_ptr<ServiceBehaviour> behaviour);
void UnregisterService(const std::string& name);
// Test seam: whether OpenSCManagerA succeeds (it does by default); on refusal it fails with this error.
void SetServiceManagerRefusal(DWORD error);
