// Loads an AAX bundle the way a host does: the library, its ACF entry points, start-up, the
// effect description through a recording collection, and shut-down.
#pragma once

#include <memory>
#include <string>

#include "aax/Module.h"
#include "aaxhost/Collection.h"
#include "aaxhost/HostServices.h"

namespace aaxhost {

// <bundle>/Contents/<machine>-linux/<bundle name without its suffix>.so
std::string libraryPathForBundle(const std::string& bundlePath);

class Module {
public:
    // dlopen, every ACF entry point, ACFStartup and the description; null with a reason on failure.
    static std::unique_ptr<Module> open(const std::string& bundlePath, std::string* error);
    // ACFShutdown and dlclose once the module says it may be unloaded (it is kept loaded otherwise).
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const Collection& collection() const { return mCollection; }
    void* symbol(const char* name) const;

private:
    Module() = default;
    void* mLibrary = nullptr;
    Host mHost;
    Collection mCollection;
    ACFCanUnloadNowProc mCanUnloadNow = nullptr;
    ACFShutdownProc mShutdown = nullptr;
};

}  // namespace aaxhost
