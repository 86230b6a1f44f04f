// Bundle lookup beside the build's tools and where the build made it.
#include "BundleLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace vexo::host {
namespace {

// The search looks at paths only and opens nothing: candidates are built in a fixed order, and the
// first that exists in the requested form wins. The executable's own folder is read from the
// /proc/self/exe link, so when that fails only builtPath is left to try.
bool exists(const std::string& path, BundleForm form) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    return form == BundleForm::Folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

std::string executableDirectory() {
    char path[PATH_MAX];
    // readlink does not terminate what it writes, so one byte is kept back for the zero stored at
    // path[n].
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    std::string dir = path;
    return dir.substr(0, dir.find_last_of('/'));
}

}  // namespace

std::vector<std::string> bundleCandidates(const std::string& bundleName, const char* builtPath) {
    std::vector<std::string> paths;
    const std::string exe = executableDirectory();
    if (!exe.empty()) paths.push_back(exe + "/../../" + bundleName);
    if (builtPath != nullptr) paths.push_back(builtPath);
    return paths;
}

std::string findBundle(const std::string& bundleName, const char* builtPath, BundleForm form) {
    for (const std::string& candidate : bundleCandidates(bundleName, builtPath))
        if (exists(candidate, form)) return candidate;
    return {};
}

}  // namespace vexo::host
