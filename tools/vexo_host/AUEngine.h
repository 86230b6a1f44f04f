// The engine that loads the plug-in from its Audio Unit bundle, as an Audio Unit host does.
#pragma once

#include "HostEngine.h"

namespace vexo::host {

// `bundlePath` empty: the bundle next to the build's tools, then the one the build made.
std::unique_ptr<HostEngine> createAuEngine(const std::string& bundlePath, std::string* error);

}  // namespace vexo::host
