// Progress told to the sinks once per percent: a sink prints what it is told, and a call per block
// would flood it (a CD has 360,000 of them).
#pragma once

#include <cstdint>

#include <imapi.h>

class PercentThrottle {
public:
    // Whether `done` of `total` reaches a percent not told yet (an empty total is whole).
    bool NewPercent(int64_t done, int64_t total) {
        const LONG percent = total > 0 ? static_cast<LONG>(done * 100 / total) : 100;
        const bool changed = percent != lastPercent_;
        lastPercent_ = percent;
        return changed;
    }

private:
    LONG lastPercent_ = -1;
};
