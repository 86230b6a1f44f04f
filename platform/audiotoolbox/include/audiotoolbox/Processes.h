// The process calls a plug-in uses to learn which host it runs in.
#pragma once

#include "corefoundation/CFString.h"

CF_EXTERN_C_BEGIN

typedef struct ProcessSerialNumber {
    UInt32 highLongOfPSN;
    UInt32 lowLongOfPSN;
} ProcessSerialNumber;

enum { kNoProcess = 0, kSystemProcess = 1, kCurrentProcess = 2 };
enum { procNotFound = -600 };

CF_EXPORT OSErr GetCurrentProcess(ProcessSerialNumber* PSN);
// The name of the current process (kCurrentProcess or the number GetCurrentProcess gave); the caller
// releases it. Other processes give procNotFound.
CF_EXPORT OSStatus CopyProcessName(const ProcessSerialNumber* psn, CFStringRef* name);

CF_EXTERN_C_END
