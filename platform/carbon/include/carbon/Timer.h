// Carbon's microsecond uptime counter, read from the stand-in system clock (carbon/SystemClock.h).
#pragma once

#include "carbon/MacTypes.h"

// Microseconds since the system started; never null-checked on the Mac, checked here.
void Microseconds(UnsignedWide* microTickCount);
