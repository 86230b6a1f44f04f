// Where a loader finds its format's bundle when none is given.
#pragma once

#include <string>
#include <vector>

namespace vexo::host {

// "<folder of this executable>/../../<bundleName>", then builtPath (where the build made it, or
// null); the first that is a folder, else "".
std::string findBundle(const std::string& bundleName, const char* builtPath);

// The candidates findBundle tries, in its order.
std::vector<std::string> bundleCandidates(const std::string& bundleName, const char* builtPath);

}  // namespace vexo::host
