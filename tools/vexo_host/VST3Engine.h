// The engine that loads the plug-in from its VST3 bundle, as a VST3 host does.
#pragma once

#include "HostEngine.h"

namespace vexo::host {

// `bundlePath` empty: the bundle next to the build's tools, then the one the build made.
std::unique_ptr<HostEngine> createVst3Engine(const std::string& bundlePath, std::string* error);

// Where the bundle is looked for when no path is given.
std::vector<std::string> defaultBundlePaths();

}  // namespace vexo::host
