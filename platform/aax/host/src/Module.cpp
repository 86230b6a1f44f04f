// The bundle loader: library, entry points, start-up, description and shut-down.
#include "aaxhost/Module.h"

#include <dlfcn.h>

#include "bundle/BundleLayout.h"

namespace aaxhost {

std::string libraryPathForBundle(const std::string& bundlePath) {
    return vexo::bundle::binaryPath(bundlePath, vexo::bundle::bundleStem(bundlePath));
}

std::unique_ptr<Module> Module::open(const std::string& bundlePath, std::string* error) {
    const std::string library = libraryPathForBundle(bundlePath);
    std::unique_ptr<Module> module(new Module());
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. RTLD_LOCAL keeps
    // each bundle's equally named ACF functions out of the others' symbol lookup.
    module->mLibrary = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module->mLibrary == nullptr) {
        const char* why = dlerror();
        *error = why != nullptr ? why : "cannot load " + library;
        return nullptr;
    }
    auto startup = reinterpret_cast<ACFStartupProc>(module->symbol("ACFStartup"));
    auto registerPlugin = reinterpret_cast<ACFRegisterPluginProc>(module->symbol("ACFRegisterPlugin"));
    module->mShutdown = reinterpret_cast<ACFShutdownProc>(module->symbol("ACFShutdown"));
    module->mCanUnloadNow = reinterpret_cast<ACFCanUnloadNowProc>(module->symbol("ACFCanUnloadNow"));
    // These three are only checked for presence; the loader does not call them.
    for (const char* name : {"ACFRegisterComponent", "ACFGetClassFactory", "ACFGetSDKVersion"})
        if (module->symbol(name) == nullptr) {
            *error = std::string("the bundle does not export ") + name;
            return nullptr;
        }
    if (startup == nullptr || registerPlugin == nullptr || module->mShutdown == nullptr ||
        module->mCanUnloadNow == nullptr) {
        *error = "the bundle lacks an ACF entry point";
        return nullptr;
    }
    if (startup(&module->mHost) != ACF_OK) {
        *error = "the bundle refused to start";
        // A library that refused to start must not be shut down, and the destructor skips the call
        // when this pointer is null.
        module->mShutdown = nullptr;
        return nullptr;
    }
    // The collection is offered only during registration. Once the pointer is cleared again,
    // Host::QueryInterface refuses the request.
    module->mHost.collection = &module->mCollection;
    const ACFRESULT r = registerPlugin(&module->mHost, nullptr);
    module->mHost.collection = nullptr;
    // Success without a registered effect also counts as failure, in which case the code in the
    // message is that of ACF_OK.
    if (r != ACF_OK || module->mCollection.effects().empty()) {
        *error = "the bundle describes no effect (" + std::to_string(r) + ")";
        return nullptr;
    }
    return module;
}

Module::~Module() {
    if (mLibrary == nullptr) return;
    // Shutdown comes before the unload question, so the answer reflects what is still alive
    // afterwards.
    if (mShutdown != nullptr) mShutdown(&mHost);
    // A module with live objects stays loaded: unloading it would pull their code away.
    if (mCanUnloadNow == nullptr || mCanUnloadNow(&mHost) == ACF_OK) dlclose(mLibrary);
}

void* Module::symbol(const char* name) const { return mLibrary != nullptr ? dlsym(mLibrary, name) : nullptr; }

}  // namespace aaxhost
