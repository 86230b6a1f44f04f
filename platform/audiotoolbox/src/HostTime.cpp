// Host time in nanoseconds of the stand-ins' one clock (a test clock when one is installed).
#include "audiotoolbox/HostTime.h"

#include "carbon/SystemClock.h"

UInt64 AudioGetCurrentHostTime(void) { return standin::uptimeMicroseconds() * 1000; }

UInt64 AudioConvertHostTimeToNanos(UInt64 inHostTime) { return inHostTime; }

UInt64 AudioConvertNanosToHostTime(UInt64 inNanos) { return inNanos; }
