// The run-loop reference type, for interfaces that take one; this platform has no run loops.
#pragma once

#include "corefoundation/CFBase.h"

typedef struct __CFRunLoop* CFRunLoopRef;
