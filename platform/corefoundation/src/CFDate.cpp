// Absolute time from the Carbon stand-in's clock.
#include "corefoundation/CFDate.h"

#include "carbon/SystemClock.h"

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) { return standin::secondsSinceReferenceDate(); }
