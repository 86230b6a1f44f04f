// The engine that creates the plug-in through createToolkitPlugin, linked into the host.
#pragma once

#include "HostEngine.h"

namespace vexo::host {

std::unique_ptr<HostEngine> createToolkitEngine(std::string* error);

}  // namespace vexo::host
