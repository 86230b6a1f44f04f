// Where a loader finds its format's bundle (or single-file module) when none is given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostEngine.h"

namespace vexo::host {

// A bundle is a folder; a Linux VST2 module is one shared-object file.
enum class BundleForm { Folder, File };

// "<folder of this executable>/../../<bundleName>", then builtPath (where the build made it, or
// null); the first that is a folder (a file, for BundleForm::File), else "".
std::string findBundle(const std::string& bundleName, const char* builtPath,
                       BundleForm form = BundleForm::Folder);

// The candidates findBundle tries, in its order.
std::vector<std::string> bundleCandidates(const std::string& bundleName, const char* builtPath);

// An engine of type E opened (E::open(path, &why)) on `bundlePath`, or, when that is empty, on the
// bundle findBundle finds; null with "no <format> bundle (module) found" or "cannot load '<path>':
// why".
template <class E>
std::unique_ptr<HostEngine> openBundleEngine(const std::string& bundlePath, const std::string& bundleName,
                                             const char* builtPath, const char* format, std::string* error,
                                             BundleForm form = BundleForm::Folder) {
    const std::string path = bundlePath.empty() ? findBundle(bundleName, builtPath, form) : bundlePath;
    if (path.empty()) {
        *error = std::string("no ") + format + (form == BundleForm::File ? " module" : " bundle") +
                 " found (give one with --plugin)";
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
