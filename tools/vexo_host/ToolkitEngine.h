// The engine that creates the plug-in through createToolkitPlugin, linked into the host.
#pragma once

#include "HostEngine.h"

namespace vexo {
class PluginInterface;
}

namespace vexo::host {

// plugin, when given, receives the plug-in the engine drives (the engine owns it), for modes that
// need the plug-in itself as well (the editor harness).
std::unique_ptr<HostEngine> createToolkitEngine(std::string* error, PluginInterface** plugin = nullptr);

}  // namespace vexo::host
