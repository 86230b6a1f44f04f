// Exported VST 2.4 entry points: VSTPluginMain, main_macho and, for older Linux hosts, main.
#include "VST2Entry.h"

#include <cstdint>

#include "VST2EditorSeam.h"
#include "VST2WrapperEffect.h"

#define VEXO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

AEffect* createEffect(audioMasterCallback audioMaster) {
    if (audioMaster == nullptr) return nullptr;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    vexo::PluginInterface* plugin = nullptr;
    try {
        plugin = vexo::createPluginInstance();
        auto* effect = new vexo::vst2::VST2WrapperEffect(audioMaster, plugin, vexo::vst2::makeVst2Editor);
        return effect->getAeffect();
    } catch (...) {
        // Nothing may unwind into the host; the effect owns the plug-in only once constructed.
        vexo::destroyPlugin(plugin);
        return nullptr;
    }
}

}  // namespace

VEXO_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) { return createEffect(audioMaster); }

VEXO_EXPORT AEffect* main_macho(audioMasterCallback audioMaster) { return createEffect(audioMaster); }

// C++ gives the name main only to the program's entry, so the symbol comes from an assembler
// label. Run as a program, the library would see argc where the callback belongs: a "pointer"
// that small is refused.
VEXO_EXPORT AEffect* vexoVst2LegacyMain(audioMasterCallback audioMaster) __asm__("main");
VEXO_EXPORT AEffect* vexoVst2LegacyMain(audioMasterCallback audioMaster) {
    if (reinterpret_cast<std::uintptr_t>(audioMaster) < 0x100) return nullptr;
    return createEffect(audioMaster);
}
