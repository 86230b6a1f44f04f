// Base of a VST3 effect that is its own component, audio processor and edit controller: the
// host context and component handler, the bus and parameter lists and the processing setup.
#pragma once

#include <atomic>
#include <vector>

#include "vst3/Interfaces.h"

namespace vexo::vst3 {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;
using sb::int32;
using sb::TBool;
using sb::tresult;
using sb::uint32;

// IComponent and IEditController both declare setState/getState with one signature; these
// shims give each interface's slots a distinct name so one class can implement both.
class ComponentStateSlots : public vst::IComponent {
public:
    // Final, so a derived class cannot override the ambiguous name by mistake: a call through
    // IComponent always lands here and goes on to componentSetState.
    tresult setState(sb::IBStream* state) final { return componentSetState(state); }
    tresult getState(sb::IBStream* state) final { return componentGetState(state); }
    virtual tresult componentSetState(sb::IBStream* state) = 0;
    virtual tresult componentGetState(sb::IBStream* state) = 0;
};

// The controller's counterpart: a call through IEditController reaches the controller functions,
// so the two states stay separate although one object holds both.
class ControllerStateSlots : public vst::IEditController {
public:
    tresult setState(sb::IBStream* state) final { return controllerSetState(state); }
    tresult getState(sb::IBStream* state) final { return controllerGetState(state); }
    virtual tresult controllerSetState(sb::IBStream* state) = 0;
    virtual tresult controllerGetState(sb::IBStream* state) = 0;
};

// What getBusInfo needs to describe an audio bus. The channel count is not stored but derived from
// the arrangement, so the two cannot disagree.
struct AudioBus {
    sb::String128 name;
    vst::BusType busType;
    uint32 flags;
    vst::SpeakerArrangement arrangement;
    // Set by activateBus; new buses start inactive whatever their flags say.
    bool active;
};

// Same layout idea as AudioBus, but the channel count is stored, since events have no speaker
// arrangement.
struct EventBus {
    sb::String128 name;
    vst::BusType busType;
    uint32 flags;
    int32 channelCount;
    bool active;
};

// Number of speakers (channels) in a VST3 arrangement.
int32 arrangementChannels(vst::SpeakerArrangement arrangement);

// Inherits FUnknown three times, once per interface. The single queryInterface, addRef and release
// below override all three copies, so the object has one lifetime whichever interface the host
// holds. A derived effect fills the bus and parameter lists through the protected functions, and
// the host then reads them by index. The defaults describe an effect without an editor, state or
// latency, and process must be overridden to make sound.
class SingleComponentEffect : public ComponentStateSlots,
                              public vst::IAudioProcessor,
                              public ControllerStateSlots {
public:
    SingleComponentEffect();
    // Virtual because release deletes through this class while the object is usually a derived
    // one.
    virtual ~SingleComponentEffect();
    // A copy would share the host pointers without owning references to them, so copying is ruled
    // out.
    SingleComponentEffect(const SingleComponentEffect&) = delete;
    SingleComponentEffect& operator=(const SingleComponentEffect&) = delete;

    // FUnknown
    tresult queryInterface(const sb::TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IPluginBase
    tresult initialize(sb::FUnknown* context) override;
    tresult terminate() override;

    // IComponent
    tresult getControllerClassId(sb::TUID classId) override;
    tresult setIoMode(vst::IoMode mode) override;
    int32 getBusCount(vst::MediaType type, vst::BusDirection dir) override;
    tresult getBusInfo(vst::MediaType type, vst::BusDirection dir, int32 index, vst::BusInfo* bus) override;
    tresult getRoutingInfo(vst::RoutingInfo* inInfo, vst::RoutingInfo* outInfo) override;
    tresult activateBus(vst::MediaType type, vst::BusDirection dir, int32 index, TBool state) override;
    tresult setActive(TBool state) override;
    tresult componentSetState(sb::IBStream* state) override;
    tresult componentGetState(sb::IBStream* state) override;

    // IAudioProcessor
    tresult setBusArrangements(vst::SpeakerArrangement* inputs, int32 numIns,
                               vst::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult getBusArrangement(vst::BusDirection dir, int32 index, vst::SpeakerArrangement* arr) override;
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 getLatencySamples() override;
    tresult setupProcessing(vst::ProcessSetup* setup) override;
    tresult setProcessing(TBool state) override;
    tresult process(vst::ProcessData* data) override;
    uint32 getTailSamples() override;

    // IEditController
    tresult setComponentState(sb::IBStream* state) override;
    tresult controllerSetState(sb::IBStream* state) override;
    tresult controllerGetState(sb::IBStream* state) override;
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, vst::ParameterInfo* info) override;
    tresult getParamStringByValue(vst::ParamID id, vst::ParamValue valueNormalized,
                                  sb::TChar* string) override;
    tresult getParamValueByString(vst::ParamID id, sb::TChar* string,
                                  vst::ParamValue* valueNormalized) override;
    vst::ParamValue normalizedParamToPlain(vst::ParamID id, vst::ParamValue valueNormalized) override;
    vst::ParamValue plainParamToNormalized(vst::ParamID id, vst::ParamValue plainValue) override;
    vst::ParamValue getParamNormalized(vst::ParamID id) override;
    tresult setParamNormalized(vst::ParamID id, vst::ParamValue value) override;
    tresult setComponentHandler(vst::IComponentHandler* handler) override;
    vst::IPlugView* createView(sb::FIDString name) override;

    // Forward to the host's component handler; kResultFalse when the host gave none.
    tresult beginEdit(vst::ParamID id);
    // Passes the value to the host only; the stored value changes through setParamNormalized.
    tresult performEdit(vst::ParamID id, vst::ParamValue valueNormalized);
    tresult endEdit(vst::ParamID id);

protected:
    // The order of the calls sets the bus indexes that the host uses. A pointer or reference to a
    // single bus must not be kept across a call, since the vector may move its elements.
    void addAudioInput(const char* name, vst::SpeakerArrangement arrangement, vst::BusType type,
                       uint32 flags);
    void addAudioOutput(const char* name, vst::SpeakerArrangement arrangement, vst::BusType type,
                        uint32 flags);
    void addEventInput(const char* name, int32 channels, vst::BusType type, uint32 flags);
    void removeAudioBusses();
    // stepCount: 0 for a continuous parameter, 1 for a switch, n for n + 1 discrete values.
    void addParameter(vst::ParamID id, const char* title, int32 flags, vst::ParamValue defaultValue,
                      int32 stepCount = 0);
    void removeParameters();

    // The references show the live lists, so a change made by activateBus or setBusArrangements is
    // visible through them at once.
    const std::vector<AudioBus>& audioInputBuses() const { return audioInputs; }
    const std::vector<AudioBus>& audioOutputBuses() const { return audioOutputs; }
    const vst::ProcessSetup& currentSetup() const { return processSetup; }
    // Borrowed: no reference is added for the caller, and the pointer is null after terminate or
    // if the host passed no context.
    sb::FUnknown* getHostContext() const { return hostContext; }
    bool isInitialized() const { return initialized; }
    // The acquire load pairs with the exchange in setComponentHandler, so a thread that sees a new
    // handler also sees the writes made before it was set. The pointer is not counted for the
    // caller, who must not release it.
    vst::IComponentHandler* getComponentHandler() const {
        return componentHandler.load(std::memory_order_acquire);
    }

private:
    std::vector<AudioBus>* audioBuses(vst::BusDirection dir);
    std::vector<EventBus>* eventBuses(vst::BusDirection dir);

    // Starts at 1 for the creator, who must release it once.
    std::atomic<uint32> refCount{1};
    bool initialized = false;
    // Owns one reference while it is not null.
    sb::FUnknown* hostContext = nullptr;
    // Owns one reference. Replacing it by exchange gives the old pointer to exactly one caller, so
    // it is released once.
    std::atomic<vst::IComponentHandler*> componentHandler{nullptr};
    // A bus's position in its vector is its index for the host.
    std::vector<AudioBus> audioInputs, audioOutputs;
    std::vector<EventBus> eventInputs, eventOutputs;
    std::vector<vst::ParameterInfo> parameters;
    // Runs parallel to parameters: entry i holds the current normalized value of parameters[i], so
    // both must be changed together.
    std::vector<vst::ParamValue> parameterValues;
    // In force until setupProcessing accepts a setup: real time, 32-bit samples, blocks of 1024
    // frames at 44100 Hz.
    vst::ProcessSetup processSetup{vst::kRealtime, vst::kSample32, 1024, 44100.0};
};

}  // namespace vexo::vst3
