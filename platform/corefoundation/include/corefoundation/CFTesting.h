// Checks for tests: how many Core Foundation objects are alive, to find leaks and double frees.
#pragma once

#include "corefoundation/CFBase.h"

namespace vexo::cf {

// Objects created and not yet freed, process-wide; constant objects (CFSTR, booleans) excluded.
__attribute__((visibility("default"))) CFIndex liveObjectCount();

}  // namespace vexo::cf
