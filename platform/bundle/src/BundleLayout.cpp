// The Linux bundle layout: the bundle's stem and the path of its binary for this machine.
#include "bundle/BundleLayout.h"

#include <sys/utsname.h>

namespace vexo::bundle {
namespace {

// "/" stays "/": stripping it too would turn the root into a relative path.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string bundleStem(const std::string& bundlePath, std::string_view suffix) {
    const std::string bundle = withoutTrailingSlashes(bundlePath);
    const std::size_t slash = bundle.find_last_of('/');
    std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    if (!suffix.empty()) {
        if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
        return name;
    }
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string binaryPath(const std::string& bundlePath, const std::string& binaryName) {
    utsname machine{};
    const std::string arch = uname(&machine) == 0 ? machine.machine : "x86_64";
    return withoutTrailingSlashes(bundlePath) + "/Contents/" + arch + "-linux/" + binaryName + ".so";
}

}  // namespace vexo::bundle
