// Bundles by class: the image that defines a class, and the bundle folder around that image.
#include "appkit/NSBundle.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

constexpr char kContents[] = "/Contents";

std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

bool endsWith(const std::string& text, const char* tail) {
    const std::string end(tail);
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string resolved(const char* path) {
    char* real = realpath(path, nullptr);
    if (real == nullptr) return path;
    std::string out(real);
    std::free(real);
    return out;
}

std::string mainProgramFolder() { return folderOf(resolved("/proc/self/exe")); }

// The folder of the bundle around the image that holds `address`; empty when no image does.
std::string bundleFolderOf(const void* address) {
    Dl_info info{};
    link_map* image = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&image), RTLD_DL_LINKMAP) == 0 || image == nullptr)
        return {};
    // The main program's entry in the link map has no name.
    if (image->l_name == nullptr || image->l_name[0] == 0) return mainProgramFolder();
    const std::string folder = folderOf(resolved(image->l_name));
    const std::string parent = folderOf(folder);
    return endsWith(parent, kContents) ? folderOf(parent) : folder;
}

std::mutex& bundlesMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

NSBundle* NSBundle::withPath(const std::string& folder) {
    std::lock_guard<std::mutex> lock(bundlesMutex());
    // Never destroyed: bundles outlive every object that asked for one.
    static auto* bundles = new std::map<std::string, NSBundle*>();
    NSBundle*& bundle = (*bundles)[folder];
    if (bundle == nullptr) bundle = new NSBundle(folder);
    return bundle;
}

NSBundle* NSBundle::bundleForClass(Class cls) {
    if (cls == nullptr || cls->allocate == nullptr) return nullptr;
    const std::string folder = bundleFolderOf(reinterpret_cast<const void*>(cls->allocate));
    return folder.empty() ? nullptr : withPath(folder);
}

NSBundle* NSBundle::mainBundle() { return withPath(mainProgramFolder()); }
