// Base of a VST3 effect that is its own component, audio processor and edit controller.
#pragma once

#include <atomic>
#include <vector>

#include "vst3/Interfaces.h"

namespace Steinberg {
namespace Vst {

// IComponent and IEditController both declare setState/getState with one signature; these
// shims give each interface's slots a distinct name so one class can implement both.
class ComponentStateSlots : public IComponent {
public:
    // A host calling setState through an IComponent pointer lands here, because the override fills
    // only that interface's slot. Being final, it also stops a subclass from declaring one
    // setState that would answer for both interfaces.
    tresult setState(IBStream* state) final { return componentSetState(state); }
    tresult getState(IBStream* state) final { return componentGetState(state); }
    virtual tresult componentSetState(IBStream* state) = 0;
    virtual tresult componentGetState(IBStream* state) = 0;
};

// The same renaming for the controller's pair, so the two states stay separate streams with
// separate handlers.
class ControllerStateSlots : public IEditController {
public:
    tresult setState(IBStream* state) final { return controllerSetState(state); }
    tresult getState(IBStream* state) final { return controllerGetState(state); }
    virtual tresult controllerSetState(IBStream* state) = 0;
    virtual tresult controllerGetState(IBStream* state) = 0;
};

struct AudioBus {
    String128 name;
    BusType busType;
    uint32 flags;
    // A VST3 arrangement is a bit set with one bit per speaker, so no channel count is stored
    // beside it: left 0x1 plus right 0x2 gives 0x3, two channels.
    SpeakerArrangement arrangement;
    bool active;
};

// Event busses have no speakers, so they carry a plain channel count where AudioBus has an
// arrangement.
struct EventBus {
    String128 name;
    BusType busType;
    uint32 flags;
    int32 channelCount;
    bool active;
};

int32 speakerCount(SpeakerArrangement arrangement);

// One object serves the three interfaces, so it has one reference count whichever pointer the host
// holds. The bases have their own vtable pointers, so a pointer stored through a void** must first
// be cast to the interface asked for.
class SingleComponentEffect : public ComponentStateSlots,
                              public IAudioProcessor,
                              public ControllerStateSlots {
public:
    SingleComponentEffect();
    // FUnknown declares no virtual destructor, so deleting through an interface pointer would not
    // reach a subclass. Deletion has to go through this class or one derived from it.
    virtual ~SingleComponentEffect();
    // A copy would duplicate the raw host pointers and start a second count for them.
    SingleComponentEffect(const SingleComponentEffect&) = delete;
    SingleComponentEffect& operator=(const SingleComponentEffect&) = delete;

    // FUnknown
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IPluginBase
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    // IComponent
    tresult getControllerClassId(TUID classId) override;
    tresult setIoMode(IoMode mode) override;
    int32 getBusCount(MediaType type, BusDirection dir) override;
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) override;
    tresult getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) override;
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult setActive(TBool state) override;
    tresult componentSetState(IBStream* state) override;
    tresult componentGetState(IBStream* state) override;

    // IAudioProcessor
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override;
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) override;
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 getLatencySamples() override;
    tresult setupProcessing(ProcessSetup* setup) override;
    tresult setProcessing(TBool state) override;
    tresult process(ProcessData* data) override;
    uint32 getTailSamples() override;

    // IEditController
    tresult setComponentState(IBStream* state) override;
    // This is the controller's own state. VST3 hands the stream written by the component side to
    // setComponentState instead.
    tresult controllerSetState(IBStream* state) override;
    tresult controllerGetState(IBStream* state) override;
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, ParameterInfo* info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) override;
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) override;
    // Normalized values run from 0 to 1 in VST3; plain values are in the parameter's own unit.
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(IComponentHandler* handler) override;
    IPlugView* createView(FIDString name) override;

    // Forward to the host's component handler; kResultFalse when the host gave none.
    tresult beginEdit(ParamID id);
    // VST3 expects this between beginEdit and endEdit for the same id, so that the host can treat
    // the changes as one gesture.
    tresult performEdit(ParamID id, ParamValue valueNormalized);
    tresult endEdit(ParamID id);

protected:
    void addAudioInput(const char* name, SpeakerArrangement arrangement, BusType type, uint32 flags);
    void addAudioOutput(const char* name, SpeakerArrangement arrangement, BusType type, uint32 flags);
    void addEventInput(const char* name, int32 channels, BusType type, uint32 flags);
    void removeAudioBusses();
    void addParameter(ParamID id, const char* title, int32 flags, ParamValue defaultValue);
    void removeParameters();

    // Refers to the live vector, so adding or removing busses can invalidate references to its
    // elements.
    const std::vector<AudioBus>& audioInputBuses() const { return audioInputs; }
    const std::vector<AudioBus>& audioOutputBuses() const { return audioOutputs; }
    const ProcessSetup& currentSetup() const { return processSetup; }
    FUnknown* getHostContext() const { return hostContext; }
    bool isInitialized() const { return initialized; }
    // The acquire load lets a thread that sees a pointer published with release order also see the
    // writes made before it. No reference is added for the caller.
    IComponentHandler* getComponentHandler() const {
        return componentHandler.load(std::memory_order_acquire);
    }

private:
    std::vector<AudioBus>* audioBuses(BusDirection dir);
    std::vector<EventBus>* eventBuses(BusDirection dir);

    // Starts at one, so the creator already owns a reference and must not add another before
    // handing it over.
    std::atomic<uint32> refCount{1};
    bool initialized = false;
    FUnknown* hostContext = nullptr;
    std::atomic<IComponentHandler*> componentHandler{nullptr};
    std::vector<AudioBus> audioInputs, audioOutputs;
    std::vector<EventBus> eventInputs, eventOutputs;
    std::vector<ParameterInfo> parameters;
    // Current values need their own storage, since a VST3 ParameterInfo describes a parameter and
    // its default but has no field for the present value.
    std::vector<ParamValue> parameterValues;
    // Gives currentSetup usable values before the host has called setupProcessing: realtime,
    // 32-bit samples, blocks of up to 1024 samples at 44100 Hz.
    ProcessSetup processSetup{kRealtime, kSample32, 1024, 44100.0};
};

}  // namespace Vst
}  // namespace Steinberg
