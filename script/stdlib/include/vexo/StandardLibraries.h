// The standard script libraries every full VM of ours carries, registered in one call.
#pragma once

#include "squirrel.h"

namespace vexo {

// Registers the blob, io, system, math and string libraries, in that order, into the table on top
// of the stack (usually the root table), which stays there. SQ_ERROR when any of them fails.
SQRESULT registerStandardLibraries(HSQUIRRELVM v);

}  // namespace vexo
