// IMAPISERVICE as the service table runs it: a stop passes through stop pending to stopped, a start
// through start pending to running, each pending state lasting a tenth of a second.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/service_table.h"

class ImapiService : public ServiceBehaviour {
public:
    // clock answers milliseconds on a steady clock (tests pass their own).
    explicit ImapiService(std::function<int64_t()> clock = nullptr);

    DWORD Control(DWORD control, SERVICE_STATUS* status) override;
    DWORD Start() override;
    DWORD Query(SERVICE_STATUS_PROCESS* status) override;

private:
    void Fill(SERVICE_STATUS* status) const;
    void Enter(DWORD pendingState);
    void CompleteTransition();

    std::function<int64_t()> clock_;
    std::mutex mutex_;
    DWORD state_ = SERVICE_RUNNING;
    DWORD checkPoint_ = 0;
    int64_t pendingSince_ = 0;
};
