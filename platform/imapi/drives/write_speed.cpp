/*
 * Converts between kB/s and whole speed factors, working in tenths with 64-bit integers so that
 * neither fractions nor large products are lost.
 */
#include "platform/imapi/drives/write_speed.h"

#include <climits>
#include <cstdint>

namespace {

// Single speeds in tenths of kB/s, so that the CD's 176.4 stays exact.
int64_t SingleSpeedTenths(MediaFamily family) {
    switch (family) {
    case MediaFamily::kDvd:
        return 13850;
    case MediaFamily::kBd:
        return 44960;
    case MediaFamily::kCd:
    default:
        return 1764;
    }
}

}  // namespace

int SpeedFactorFromKbps(int kiloBytesPerSecond, MediaFamily family) {
    if (kiloBytesPerSecond <= 0) return 0;
    int64_t unit = SingleSpeedTenths(family);
    // Adding half a unit rounds to nearest: 706 kB/s on CD gives (7060 + 882) / 1764 = 4, while 88
    // kB/s gives 0.
    return static_cast<int>((int64_t{kiloBytesPerSecond} * 10 + unit / 2) / unit);
}

int KbpsFromSpeedFactor(int factor, MediaFamily family) {
    if (factor <= 0) return 0;
    int64_t tenths = int64_t{factor} * SingleSpeedTenths(family);
    int64_t rate = (tenths + 9) / 10;
    return rate > INT_MAX ? INT_MAX : static_cast<int>(rate);
}
