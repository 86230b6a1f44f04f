// The host clock that time stamps carry: nanoseconds of the stand-ins' one clock (carbon).
#pragma once

#include "corefoundation/CFBase.h"

CF_EXTERN_C_BEGIN

CF_EXPORT UInt64 AudioGetCurrentHostTime(void);
CF_EXPORT UInt64 AudioConvertHostTimeToNanos(UInt64 inHostTime);
CF_EXPORT UInt64 AudioConvertNanosToHostTime(UInt64 inNanos);

CF_EXTERN_C_END
