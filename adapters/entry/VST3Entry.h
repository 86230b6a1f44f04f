// The bundle's VST3 entry: the factory, its class and the create function.
#pragma once

#include "PluginFactory.h"
#include "vexo/ProductIdentity.h"

namespace vexo::vst3 {

// The product's VST3 class identifier in the binary interface's byte order.
constexpr char kVst3ClassId[16] =
    VEXO_VST3_IID(kVst3ClassIdWords[0], kVst3ClassIdWords[1], kVst3ClassIdWords[2], kVst3ClassIdWords[3]);

// Makes one VST3WrapperEffect and returns its IAudioProcessor; the context is ignored.
Steinberg::FUnknown* createVst3Effect(void* context);

bool onModuleLoad();
bool onModuleUnload();

}  // namespace vexo::vst3

extern "C" {
Steinberg::IPluginFactory* GetPluginFactory();
bool bundleEntry(void* bundle);
bool bundleExit();
bool ModuleEntry(void* sharedLibraryHandle);
bool ModuleExit();
}
