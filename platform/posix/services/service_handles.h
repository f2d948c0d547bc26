// Handles of the service control manager and of opened services.
#pragma once

#include <memory>

#include "platform/service_table.h"

struct ServiceHandleInfo {
    bool isManager = false;
    DWORD granted = 0;                          // the access rights the handle was opened with
    std::shared_ptr<ServiceBehaviour> service;  // the opened service (null for a manager handle)
};

SC_HANDLE CreateServiceHandle(ServiceHandleInfo info);
// Copies what the handle stands for; false when it is not an open handle.
bool LookUpServiceHandle(SC_HANDLE handle, ServiceHandleInfo* info);
// False when it is not an open handle.
bool DestroyServiceHandle(SC_HANDLE handle);
