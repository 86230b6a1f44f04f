// The bundle's VST3 entry: the factory, its class and the create function.
#pragma once

#include "vst3/PluginFactory.h"

namespace vexo {

// The product's VST3 class identifier as four words (memory order: each word big-endian); the
// same identifier as the description table's "vst3uuid".
constexpr Steinberg::uint32 kVst3ClassIdWords[4] = {0x5A1C7E40, 0x3B9D4F62, 0x8E17C0DE, 0x0B7A5E11};
constexpr char kVst3ClassId[16] = VEXO_VST3_IID(0x5A1C7E40, 0x3B9D4F62, 0x8E17C0DE, 0x0B7A5E11);
constexpr const char* kVendorName = "Orlen Brask";
constexpr const char* kVendorUrl = "https://www.orlenbrask.com/vexolimiter";
constexpr const char* kVendorEmail = "mailto:support@orlenbrask.com";

// Makes one VST3WrapperEffect and returns its IAudioProcessor; the context is ignored.
Steinberg::FUnknown* createVst3Effect(void* context);

bool onModuleLoad();
bool onModuleUnload();

}  // namespace vexo

extern "C" {
Steinberg::IPluginFactory* GetPluginFactory();
bool bundleEntry(void* bundle);
bool bundleExit();
bool ModuleEntry(void* sharedLibraryHandle);
bool ModuleExit();
}
