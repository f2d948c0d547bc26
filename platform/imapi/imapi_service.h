// IMAPISERVICE as the service table runs it: a stop passes through stop pending to stopped, a start
// through start pending to running, each pending state lasting until the next status query.
#pragma once

#include <mutex>

#include "platform/service_table.h"

class ImapiService : public ServiceBehaviour {
public:
    DWORD Control(DWORD control, SERVICE_STATUS* status) override;
    DWORD Start() override;
    DWORD Query(SERVICE_STATUS_PROCESS* status) override;

private:
    void Fill(SERVICE_STATUS* status) const;

    std::mutex mutex_;
    DWORD state_ = SERVICE_RUNNING;
    DWORD checkPoint_ = 0;
};
