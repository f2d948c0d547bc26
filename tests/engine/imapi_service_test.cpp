// IMAPISERVICE passes through the real states when stopped and started.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/imapi/imapi_service.h"

namespace {

// Runs one stop and one start of the service on a clock held in `now`, so a pending state lasts
// until the test moves the time and nothing has to sleep. `Query` expects each status call to
// succeed and hands back just the state.
DWORD Query(ImapiService& service) {
    SERVICE_STATUS_PROCESS status;
    EXPECT_EQ(ERROR_SUCCESS, service.Query(&status));
    return status.dwCurrentState;
}

TEST(ImapiService, StopAndStartPassThroughThePendingStates) {
    int64_t now = 1000;
    ImapiService service([&now] { return now; });
    EXPECT_EQ(SERVICE_RUNNING, Query(service));
    SERVICE_STATUS status;
    EXPECT_EQ(ERROR_SUCCESS, service.Control(SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(SERVICE_STOP_PENDING, status.dwCurrentState);
    EXPECT_EQ(SERVICE_STOP_PENDING, Query(service));
    now += 100;
    EXPECT_EQ(SERVICE_STOPPED, Query(service));
    EXPECT_EQ(ERROR_SERVICE_NOT_ACTIVE, service.Control(SERVICE_CONTROL_STOP, &status));
    // `status` last held the pending state, so this shows that the refused stop filled it in too.
    EXPECT_EQ(SERVICE_STOPPED, status.dwCurrentState);
    EXPECT_EQ(ERROR_SUCCESS, service.Start());
    EXPECT_EQ(ERROR_SERVICE_ALREADY_RUNNING, service.Start());
    EXPECT_EQ(SERVICE_START_PENDING, Query(service));
    now += 100;
    EXPECT_EQ(SERVICE_RUNNING, Query(service));
}

}  // namespace
