// The in-process table of services behind the service control manager calls.
#pragma once

#include <memory>
#include <string>

#include "platform/service_table.h"

// The behaviour registered under a name (ASCII case ignored), or null when there is none.
std::shared_ptr<ServiceBehaviour> LookUpService(const std::string& name);
// The error with which opening the service control manager fails; ERROR_SUCCESS when it may open.
DWORD ServiceManagerRefusal();
