// Loads a VST3 bundle the way Linux hosts do and drives one plug-in instance.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vst3/Interfaces.h"
#include "vst3host/HostObjects.h"

namespace vexo::vst3host {

// <bundle>/Contents/<machine>-linux/<bundle stem>.so
std::string libraryPathForBundle(const std::string& bundlePath);

class Module {
public:
    // dlopen, ModuleEntry, GetPluginFactory and a query for IPluginFactory; null with a reason on failure.
    static std::unique_ptr<Module> open(const std::string& bundlePath, std::string* error);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    sb::IPluginFactory* factory() const { return pluginFactory; }
    void* handle() const { return library; }
    void* symbol(const char* name) const;
    // The first class of category "Audio Module Class"; false when there is none.
    bool firstAudioClass(sb::TUID cid) const;

private:
    Module() = default;
    void* library = nullptr;
    bool (*moduleExit)() = nullptr;
    sb::IPluginFactory* pluginFactory = nullptr;
};

// One component with its processor and controller, set up and torn down in host order.
class PluginInstance {
public:
    static std::unique_ptr<PluginInstance> create(sb::IPluginFactory* factory, const sb::TUID cid,
                                                  sb::FUnknown* hostContext, std::string* error);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    vst::IComponent* component() const { return comp; }
    vst::IAudioProcessor* processor() const { return proc; }
    vst::IEditController* controller() const { return ctrl; }

    // Activates every bus flagged default-active, as hosts do after instantiation.
    void activateDefaultBuses();
    sb::tresult setupProcessing(double sampleRate, sb::int32 maxBlock, sb::int32 mode = vst::kRealtime);
    sb::tresult setActive(bool state);
    bool isActive() const { return active; }

    // One block through the first input and output bus (channel counts as given).
    sb::tresult process(float* const* inputs, sb::int32 inChannels, float* const* outputs,
                        sb::int32 outChannels, sb::int32 frames, vst::IParameterChanges* changes = nullptr,
                        vst::IEventList* events = nullptr, vst::ProcessContext* context = nullptr);

    sb::tresult saveState(std::vector<std::uint8_t>& out);
    sb::tresult loadState(const std::vector<std::uint8_t>& bytes);

    // Parameter id by title; kNoParamId when none has it.
    vst::ParamID findParameter(const std::string& title) const;
    vst::ParamID bypassParameter() const;
    std::string parameterText(vst::ParamID id, double normalized) const;

private:
    PluginInstance() = default;
    vst::IComponent* comp = nullptr;
    vst::IAudioProcessor* proc = nullptr;
    vst::IEditController* ctrl = nullptr;
    bool initialized = false;
    bool active = false;
};

}  // namespace vexo::vst3host
