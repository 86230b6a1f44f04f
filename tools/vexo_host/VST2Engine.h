// The engine that loads the plug-in from its Linux VST2 module, as a VST2 host does.
#pragma once

#include "HostEngine.h"

namespace vexo::host {

// `modulePath` empty: the module next to the build's tools, then the one the build made.
std::unique_ptr<HostEngine> createVst2Engine(const std::string& modulePath, std::string* error);

}  // namespace vexo::host
