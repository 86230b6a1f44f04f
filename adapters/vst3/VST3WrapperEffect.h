// The VST3 face of the plug-in: one object as component, audio processor, controller and MIDI mapping.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "vexo/PluginInterface.h"
#include "vst3/Interfaces.h"
#include "vst3/SingleComponentEffect.h"

namespace vexo {

namespace vst = Steinberg::Vst;
using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::uint32;

using PluginFactoryFunction = PluginInterface* (*)();

// Channel-set conversions between VST3 arrangements and the plug-in's SpeakerMask.
SpeakerMask toToolkitLayout(vst::SpeakerArrangement arrangement);
vst::SpeakerArrangement toVst3Arrangement(SpeakerMask mask);
// Display name of a mask ("Stereo", "5.1", ...), "Unknown" when it has none.
const char* speakerArrangementName(SpeakerMask mask);

// The state stream: 'Size', chunk length, chunk, then a tagged trailer holding the bypass state.
constexpr char kStateTag[4] = {'S', 'i', 'z', 'e'};
constexpr char kBypassTrailerTag[4] = {'B', 'y', 'p', 's'};
constexpr int32 kBypassTrailerSize = 12;  // tag, payload length 4, flags (bit 0: bypassed)

constexpr int32 kControllersPerChannel = 130;
constexpr int32 kControllersPerMidiInput = 16 * kControllersPerChannel;
constexpr int32 kMaxMidiInputs = 16;
constexpr int32 kMaxHostChannels = 1024;

class VST3WrapperEffect : public vst::SingleComponentEffect, public vst::IMidiMapping {
public:
    // The factory argument lets tests put another plug-in behind the same adapter.
    explicit VST3WrapperEffect(PluginFactoryFunction makePlugin = createPluginInstance);
    ~VST3WrapperEffect() override;

    // FUnknown (shared by every sub-object)
    tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    uint32 addRef() override { return SingleComponentEffect::addRef(); }
    uint32 release() override { return SingleComponentEffect::release(); }

    // IPluginBase
    tresult initialize(Steinberg::FUnknown* context) override;
    tresult terminate() override;

    // IComponent
    tresult setActive(Steinberg::TBool state) override;
    tresult componentSetState(Steinberg::IBStream* stream) override;
    tresult componentGetState(Steinberg::IBStream* stream) override;

    // IAudioProcessor
    tresult setBusArrangements(vst::SpeakerArrangement* inputs, int32 numIns,
                               vst::SpeakerArrangement* outputs, int32 numOuts) override;
    uint32 getLatencySamples() override;
    tresult setupProcessing(vst::ProcessSetup* setup) override;
    tresult process(vst::ProcessData* data) override;
    uint32 getTailSamples() override;

    // IEditController
    tresult getParamStringByValue(vst::ParamID id, vst::ParamValue value, Steinberg::TChar* string) override;
    tresult getParamValueByString(vst::ParamID id, Steinberg::TChar* string, vst::ParamValue* value) override;
    vst::ParamValue getParamNormalized(vst::ParamID id) override;
    tresult setParamNormalized(vst::ParamID id, vst::ParamValue value) override;
    vst::IPlugView* createView(Steinberg::FIDString name) override;

    // IMidiMapping
    tresult getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel, vst::CtrlNumber controller,
                                        vst::ParamID* id) override;

    // For the editor view and tests.
    PluginInterface* getPlugin() const { return plugin; }
    std::atomic<bool>& guiDirtyFlag() { return guiDirty; }
    bool isBypassed() const { return bypassed.load(std::memory_order_relaxed); }
    bool usesLatencyTimer() const { return useLatencyTimer; }
    vst::ParamID getBypassParamId() const { return bypassParamId; }

    // Reads the latency and tells the host when it changed since the last report.
    void checkLatencyChange();

private:
    // Polls the latency from the host's run loop for hosts that want restarts off the audio thread.
    // A member of the effect: its count never deletes it, and terminate or the destructor
    // unregisters it, so a run loop holding it keeps no cycle with the effect.
    class LatencyTimer : public Steinberg::Linux::ITimerHandler {
    public:
        explicit LatencyTimer(VST3WrapperEffect& owner) : owner(owner) {}
        tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
        uint32 addRef() override { return ++refs; }
        uint32 release() override { return --refs; }
        void onTimer() override { owner.checkLatencyChange(); }

    private:
        VST3WrapperEffect& owner;
        std::atomic<uint32> refs{1};
    };

    static int32_t onBeginEdit(PluginInterface*, void* context, const char*, void* buffer, int32_t size,
                               uint32_t);
    static int32_t onEndEdit(PluginInterface*, void* context, const char*, void* buffer, int32_t size,
                             uint32_t);
    static int32_t onParameterChanged(PluginInterface*, void* context, const char*, void* buffer,
                                      int32_t size, uint32_t);
    static int32_t onStateLoaded(PluginInterface*, void* context, const char*, void*, int32_t, uint32_t);
    static int32_t onTimeInfo(PluginInterface*, void* context, const char*, void* buffer, int32_t size,
                              uint32_t);

    void buildAudioBuses(SpeakerMask in, SpeakerMask out, int32 outputBuses);
    void readHostName();
    void startLatencyTimer();
    void stopLatencyTimer();
    void destroyPlugin();
    bool latencyCheckedInAudio() const { return !useLatencyTimer; }
    bool latencyCheckedOnMainThread() const { return !useLatencyTimer || latencyRunLoop == nullptr; }
    void resizeScratch(int32 frames);
    bool growScratch(int32 frames);
    bool isPluginParameter(vst::ParamID id) const { return id < static_cast<vst::ParamID>(parameterCount); }
    bool isControllerParameter(vst::ParamID id) const;

    void applyParameterChanges(vst::IParameterChanges* changes);
    void applyControllerQueue(vst::IParamValueQueue* queue, uint32 controllerIndex);
    void applyEvents(vst::IEventList* events);
    int64_t applyTransport(const vst::ProcessContext* context);
    void processAudio(vst::ProcessData& data, int64_t samplePosition);

    PluginFactoryFunction makePlugin;
    PluginInterface* plugin = nullptr;
    std::atomic<bool> guiDirty{false};
    std::atomic<int32> lastLatency{0};
    TimeInfo timeInfo{};
    std::vector<float> inputScratch;
    std::vector<float> outputScratch;
    std::vector<float> inPlaceCopies;  // inputs copied aside when the host processes in place
    vst::ParamID bypassParamId = 0;
    std::atomic<bool> bypassed{false};
    bool useLatencyTimer = false;
    Steinberg::Linux::IRunLoop* latencyRunLoop = nullptr;
    LatencyTimer latencyTimer{*this};
    int32 parameterCount = 0;
    int32 midiInputCount = 0;
    float* inputPointers[kMaxHostChannels] = {};
    float* outputPointers[kMaxHostChannels] = {};
};

}  // namespace vexo
