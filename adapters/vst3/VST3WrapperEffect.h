// The VST3 face of the plug-in: one object as component, audio processor, controller and MIDI mapping.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "SingleComponentEffect.h"
#include "common/ChannelRouter.h"
#include "common/DelayedBypass.h"
#include "common/EchoGuard.h"
#include "common/HostEvents.h"
#include "common/LatencyWatcher.h"
#include "vexo/PluginInterface.h"
#include "vst3/Interfaces.h"

namespace vexo {
class PluginGuiInterface;  // the editor's; the component only hands its factory to its views
}

namespace vexo::vst3 {

using PluginFactoryFunction = PluginInterface* (*)();
using GuiFactoryFunction = PluginGuiInterface* (*)();

class VST3WrapperEffect;
using ViewFactoryFunction = vst::IPlugView* (*)(VST3WrapperEffect& component);

// What the component asks of the editor views it made, which may outlive it.
class ComponentView {
public:
    virtual void closeEditor() = 0;    // the plug-in is about to be destroyed
    virtual void componentGone() = 0;  // the component itself is about to be destroyed

protected:
    ~ComponentView() = default;
};

// Channel-set conversions between VST3 arrangements and the plug-in's SpeakerMask.
SpeakerMask toToolkitLayout(vst::SpeakerArrangement arrangement);
vst::SpeakerArrangement toVst3Arrangement(SpeakerMask mask);

constexpr int32 kControllersPerChannel = 130;
constexpr int32 kControllersPerMidiInput = 16 * kControllersPerChannel;
constexpr int32 kMaxMidiInputs = 16;
constexpr int32 kMaxHostChannels = adapters::ChannelRouter::kMaxChannels;

class VST3WrapperEffect : public SingleComponentEffect,
                          public vst::IMidiMapping,
                          private adapters::HostEvents {
public:
    // The factory arguments let tests put another plug-in or editor behind the same adapter.
    // Without a view factory the component has no editor: the bundle's entry passes the editor
    // view and newPluginGui, so only what links the editor carries it and its drawing stack.
    explicit VST3WrapperEffect(PluginFactoryFunction makePlugin = createPluginInstance,
                               ViewFactoryFunction makeView = nullptr, GuiFactoryFunction makeGui = nullptr);
    ~VST3WrapperEffect() override;

    // FUnknown (shared by every sub-object)
    tresult queryInterface(const sb::TUID iid, void** obj) override;
    uint32 addRef() override { return SingleComponentEffect::addRef(); }
    uint32 release() override { return SingleComponentEffect::release(); }

    // IPluginBase
    tresult initialize(sb::FUnknown* context) override;
    tresult terminate() override;

    // IComponent
    tresult setActive(TBool state) override;
    tresult componentSetState(sb::IBStream* stream) override;
    tresult componentGetState(sb::IBStream* stream) override;

    // IAudioProcessor
    tresult setBusArrangements(vst::SpeakerArrangement* inputs, int32 numIns,
                               vst::SpeakerArrangement* outputs, int32 numOuts) override;
    uint32 getLatencySamples() override;
    tresult setupProcessing(vst::ProcessSetup* setup) override;
    tresult process(vst::ProcessData* data) override;
    uint32 getTailSamples() override;

    // IEditController
    tresult getParamStringByValue(vst::ParamID id, vst::ParamValue value, sb::TChar* string) override;
    tresult getParamValueByString(vst::ParamID id, sb::TChar* string, vst::ParamValue* value) override;
    vst::ParamValue getParamNormalized(vst::ParamID id) override;
    tresult setParamNormalized(vst::ParamID id, vst::ParamValue value) override;
    // A new editor view for "editor", null for any other name, before initialize and without a
    // view factory; the caller owns it.
    vst::IPlugView* createView(sb::FIDString name) override;

    // IMidiMapping
    tresult getMidiControllerAssignment(int32 busIndex, sb::int16 channel, vst::CtrlNumber controller,
                                        vst::ParamID* id) override;

    // For the editor view and tests.
    PluginInterface* getPlugin() const { return plugin; }
    PluginGuiInterface* createGui() const { return makeGui != nullptr ? makeGui() : nullptr; }
    // The views of this component report their life: their editors close before the plug-in
    // goes, and they forget this object before it goes. viewOpened is false when it could not
    // keep track of the view.
    bool viewOpened(ComponentView* view);
    void viewClosed(ComponentView* view);
    std::atomic<bool>& guiDirtyFlag() { return guiDirty; }
    bool isBypassed() const { return bypassed.load(std::memory_order_relaxed); }
    bool usesLatencyTimer() const { return latency.polledByTimer(); }
    vst::ParamID getBypassParamId() const { return bypassParamId; }

    // Reads the latency and tells the host when it changed since the last report.
    void checkLatencyChange();

private:
    // Polls the latency from the host's run loop for hosts that want restarts off the audio thread.
    // A member of the effect: its count never deletes it, and terminate or the destructor
    // unregisters it, so a run loop holding it keeps no cycle with the effect.
    class LatencyTimer : public sb::Linux::ITimerHandler {
    public:
        explicit LatencyTimer(VST3WrapperEffect& owner) : owner(owner) {}
        tresult queryInterface(const sb::TUID iid, void** obj) override;
        uint32 addRef() override { return ++refs; }
        uint32 release() override { return --refs; }
        void onTimer() override { owner.checkLatencyChange(); }

    private:
        VST3WrapperEffect& owner;
        std::atomic<uint32> refs{1};
    };

    // adapters::HostEvents: the plug-in's callbacks.
    void parameterChanged(int32_t index, float value) override;
    void editBegan(int32_t index) override;
    void editEnded(int32_t index) override;
    void stateLoaded() override;
    bool timeRequested(TimeInfo& info) override;

    void buildAudioBuses(SpeakerMask in, SpeakerMask out, int32 outputBuses);
    void buildParameters();
    void readHostName();
    void startLatencyTimer();
    void stopLatencyTimer();
    void destroyPlugin();
    bool latencyCheckedInAudio() const { return !latency.polledByTimer(); }
    bool latencyCheckedOnMainThread() const { return !latency.polledByTimer() || latencyRunLoop == nullptr; }
    bool prepareBuffers(int32 frames);
    bool isPluginParameter(vst::ParamID id) const { return id < static_cast<vst::ParamID>(parameterCount); }
    bool isControllerParameter(vst::ParamID id) const;

    void applyParameterChanges(vst::IParameterChanges* changes);
    void applyControllerQueue(vst::IParamValueQueue* queue, uint32 controllerIndex);
    void applyEvents(vst::IEventList* events);
    int64_t applyTransport(const vst::ProcessContext* context);
    bool processAudio(vst::ProcessData& data, int64_t samplePosition);

    PluginFactoryFunction makePlugin;
    ViewFactoryFunction makeView;
    GuiFactoryFunction makeGui;
    PluginInterface* plugin = nullptr;
    std::vector<ComponentView*> views;  // made by createView and not yet released
    std::atomic<bool> guiDirty{false};
    // Above 0 on a thread while it hands a host value to the plug-in: that change is not echoed.
    adapters::EchoDepth hostSetDepth;
    adapters::LatencyWatcher latency;
    TimeInfo timeInfo{};
    adapters::ChannelRouter router;
    adapters::DelayedBypass bypassDelay;
    vst::ParamID bypassParamId = 0;
    std::atomic<bool> bypassed{false};
    sb::Linux::IRunLoop* latencyRunLoop = nullptr;
    LatencyTimer latencyTimer{*this};
    int32 parameterCount = 0;
    int32 midiInputCount = 0;
};

}  // namespace vexo::vst3
