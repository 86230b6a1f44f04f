// Where a loader finds its format's bundle when none is given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostEngine.h"

namespace vexo::host {

// "<folder of this executable>/../../<bundleName>", then builtPath (where the build made it, or
// null); the first that is a folder, else "".
std::string findBundle(const std::string& bundleName, const char* builtPath);

// The candidates findBundle tries, in its order.
std::vector<std::string> bundleCandidates(const std::string& bundleName, const char* builtPath);

// An engine of type E opened (E::open(path, &why)) on `bundlePath`, or, when that is empty, on the
// bundle findBundle finds; null with "no <format> bundle found" or "cannot load '<path>': why".
template <class E>
std::unique_ptr<HostEngine> openBundleEngine(const std::string& bundlePath, const std::string& bundleName,
                                             const char* builtPath, const char* format, std::string* error) {
    const std::string path = bundlePath.empty() ? findBundle(bundleName, builtPath) : bundlePath;
    if (path.empty()) {
        *error = std::string("no ") + format + " bundle found (give one with --plugin)";
        return nullptr;
    }
    auto engine = std::make_unique<E>();
    std::string why;
    if (!engine->open(path, &why)) {
        *error = "cannot load '" + path + "': " + why;
        return nullptr;
    }
    return engine;
}

}  // namespace vexo::host
