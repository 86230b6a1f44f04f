// Exported VST3 module entry points and the process-wide factory.
#include "VST3Entry.h"

#include <cstring>
#include <mutex>
#include <new>

#include "VST3WrapperEffect.h"
#include "VST3WrapperView.h"
#include "vexo/PluginGuiInterface.h"
#include "vst3/Strings.h"

// Gives a host one shared class factory and counts how often the module is entered.
// GetPluginFactory reuses the live factory or builds one with a single registered class, whose
// create function makes an effect together with its view and GUI makers. The factory pointer and
// the entry count share one mutex. The destroy hook takes that mutex too, so a factory's last
// release must not happen while it is held.
#define VEXO_EXPORT extern "C" __attribute__((visibility("default")))

namespace vexo::vst3 {

using namespace Steinberg;

namespace {

std::mutex factoryMutex;
CPluginFactory* factory = nullptr;  // cleared by the factory's destructor after the last release
int moduleEntries = 0;

void forgetFactory(CPluginFactory* dying) {
    std::lock_guard<std::mutex> lock(factoryMutex);
    // GetPluginFactory may already have stored a successor after tryAddRef refused the dying
    // factory; the comparison keeps that newer pointer from being cleared.
    if (factory == dying) factory = nullptr;
}

PFactoryInfo makeFactoryInfo() {
    PFactoryInfo info{};
    copyField(info.vendor, kVendorName);
    copyField(info.url, kVendorUrl);
    copyField(info.email, kVendorEmail);
    info.flags = PFactoryInfo::kUnicode;
    return info;
}

PClassInfo2 makeClassInfo() {
    PClassInfo2 info{};
    std::memcpy(info.cid, kVst3ClassId, sizeof(TUID));
    info.cardinality = kManyInstances;
    copyField(info.category, Vst::kVstAudioEffectClass);
    copyField(info.name, kProductName);
    info.classFlags = Vst::kSimpleModeSupported;
    copyField(info.subCategories, kVst3SubCategories);
    copyField(info.vendor, "");  // empty: the factory's vendor applies
    copyField(info.version, kVersionText);
    copyField(info.sdkVersion, "VST 3.0.2");
    return info;
}

}  // namespace

FUnknown* createVst3Effect(void*) {
    auto* effect =
        new (std::nothrow) VST3WrapperEffect(createPluginInstance, createVst3EditorView, newPluginGui);
    if (effect == nullptr) return nullptr;
    // The cast selects the FUnknown inside the IAudioProcessor base, which fixes the address the
    // factory receives.
    return static_cast<Vst::IAudioProcessor*>(effect);
}

bool onModuleLoad() { return true; }
bool onModuleUnload() { return true; }

}  // namespace vexo::vst3

VEXO_EXPORT Steinberg::IPluginFactory* GetPluginFactory() {
    using namespace vexo::vst3;
    try {
        std::lock_guard<std::mutex> lock(factoryMutex);
        // The pointer can outlive the last reference until the hook runs, so a stored factory is
        // returned only if it still grants one.
        if (factory != nullptr && factory->tryAddRef()) return factory;
        auto* fresh = new CPluginFactory(makeFactoryInfo());
        fresh->setDestroyHook(forgetFactory);
        fresh->registerClass(makeClassInfo(), createVst3Effect, nullptr);
        factory = fresh;
        return fresh;
    } catch (...) {
        return nullptr;
    }
}

// Nested entries are counted; the hooks run on the first entry and the last exit.
VEXO_EXPORT bool bundleEntry(void*) {
    try {
        std::lock_guard<std::mutex> lock(vexo::vst3::factoryMutex);
        if (vexo::vst3::moduleEntries++ == 0) return vexo::vst3::onModuleLoad();
        return true;
    } catch (...) {
        return false;
    }
}

VEXO_EXPORT bool bundleExit() {
    try {
        std::lock_guard<std::mutex> lock(vexo::vst3::factoryMutex);
        // An exit without an entry fails and leaves the count at 0. After two entries, the first
        // exit only lowers the count to 1 and the second runs the unload hook.
        if (vexo::vst3::moduleEntries == 0) return false;
        if (--vexo::vst3::moduleEntries == 0) return vexo::vst3::onModuleUnload();
        return true;
    } catch (...) {
        return false;
    }
}

VEXO_EXPORT bool ModuleEntry(void* sharedLibraryHandle) { return bundleEntry(sharedLibraryHandle); }
VEXO_EXPORT bool ModuleExit() { return bundleExit(); }
