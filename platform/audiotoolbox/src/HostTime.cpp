// Host time in nanoseconds of the monotonic clock.
#include <time.h>

#include "audiotoolbox/HostTime.h"

UInt64 AudioGetCurrentHostTime(void) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<UInt64>(ts.tv_sec) * 1000000000ull + static_cast<UInt64>(ts.tv_nsec);
}

UInt64 AudioConvertHostTimeToNanos(UInt64 inHostTime) { return inHostTime; }

UInt64 AudioConvertNanosToHostTime(UInt64 inNanos) { return inNanos; }
