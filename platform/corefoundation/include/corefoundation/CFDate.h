// Absolute time: seconds since the reference date (1 January 2001, 00:00 UTC), read from the
// stand-ins' one clock, so a test clock installed there moves it too.
#pragma once

#include "corefoundation/CFBase.h"

CF_EXTERN_C_BEGIN

typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime;

CF_EXPORT CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);

CF_EXTERN_C_END
