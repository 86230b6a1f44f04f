// Controls for tests and tools that stand in for a host: what the process calls report, and
// Component Manager instances made without an open request, to drive an entry point directly.
#pragma once

#include "audiotoolbox/Components.h"

#define VEXO_TOOLBOX_API __attribute__((visibility("default")))

namespace vexo::toolbox {

// The name CopyProcessName reports (UTF-8); null restores the executable's own name.
VEXO_TOOLBOX_API void setProcessName(const char* name);
// While set, GetCurrentProcess fails with procNotFound.
VEXO_TOOLBOX_API void setCurrentProcessFails(bool fails);

// A live instance of the component whose open request has not been sent: requests built for it
// reach the component's entry point with whatever storage is set. Null when the component is
// unknown or no instance slot is free.
VEXO_TOOLBOX_API ComponentInstance newComponentInstance(Component component);
// Forgets such an instance without sending a close request.
VEXO_TOOLBOX_API void disposeComponentInstance(ComponentInstance instance);
// Open instances, process-wide.
VEXO_TOOLBOX_API int openComponentInstanceCount();

}  // namespace vexo::toolbox
