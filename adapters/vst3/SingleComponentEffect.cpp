// Buses, parameters, setup and interface queries shared by single-component VST3 effects.
#include "SingleComponentEffect.h"

#include <bit>
#include <cstring>

#include "vst3/Strings.h"

namespace vexo::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Each speaker is one bit of the arrangement, so the channel count is the number of set bits: 0x3
// (left and right) gives 2, and an empty arrangement gives 0.
int32 arrangementChannels(SpeakerArrangement arrangement) { return std::popcount(arrangement); }

namespace {

AudioBus makeAudioBus(const char* name, SpeakerArrangement arrangement, BusType type, uint32 flags) {
    // Value initialization leaves active false, so a new bus stays off until activateBus turns it
    // on.
    AudioBus bus{};
    widenInto(bus.name, name);
    bus.busType = type;
    bus.flags = flags;
    bus.arrangement = arrangement;
    return bus;
}

// The bus at index, or null when there is none (a bad direction or index).
template <class Bus>
Bus* busAt(std::vector<Bus>* buses, int32 index) {
    // A null list comes from audioBuses or eventBuses when the direction is neither input nor
    // output. Checking it here lets callers pass their result straight on. The negative test must
    // come before the cast to size_t, which would turn -1 into a huge index.
    if (buses == nullptr || index < 0 || index >= static_cast<int32>(buses->size())) return nullptr;
    return &(*buses)[static_cast<std::size_t>(index)];
}

// The two overloads let describeBus serve both bus types: audio buses derive the count from the
// arrangement, so it follows setBusArrangements, while event buses store it.
int32 channelsOf(const AudioBus& b) { return arrangementChannels(b.arrangement); }
int32 channelsOf(const EventBus& b) { return b.channelCount; }

template <class Bus>
tresult describeBus(const Bus* b, MediaType type, BusDirection dir, BusInfo* info) {
    if (b == nullptr) return kInvalidArgument;
    // The host's record is cleared first, so no field or padding keeps stale bytes. It is written
    // only after the null check, so a bad index leaves it untouched.
    std::memset(info, 0, sizeof(BusInfo));
    info->mediaType = type;
    info->direction = dir;
    info->channelCount = channelsOf(*b);
    std::memcpy(info->name, b->name, sizeof(String128));
    info->busType = b->busType;
    info->flags = b->flags;
    return kResultTrue;
}

template <class Bus>
tresult activate(Bus* b, TBool state) {
    if (b == nullptr) return kInvalidArgument;
    // TBool is an integer type, so a nonzero value of whatever size counts as on. The flag is just
    // recorded here; the buses stay in the list either way.
    b->active = state != 0;
    return kResultTrue;
}

}  // namespace

SingleComponentEffect::SingleComponentEffect() = default;

SingleComponentEffect::~SingleComponentEffect() {
    // Covers an effect destroyed without terminate. After terminate both pointers are null, so
    // neither reference is given back twice.
    if (IComponentHandler* handler = componentHandler.exchange(nullptr)) handler->release();
    if (hostContext != nullptr) hostContext->release();
}

tresult SingleComponentEffect::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    // FUnknown is a base of all three interfaces, so a direct cast to it would be ambiguous.
    // IComponent's is chosen for each such query, because callers compare FUnknown pointers to
    // tell whether two interfaces belong to one object. The casts matter: each interface sits at
    // its own address inside the object.
    if (iidEqual(iid, IComponent::iid) || iidEqual(iid, IPluginBase::iid) || iidEqual(iid, FUnknown::iid))
        *obj = static_cast<IComponent*>(this);
    else if (iidEqual(iid, IAudioProcessor::iid))
        *obj = static_cast<IAudioProcessor*>(this);
    else if (iidEqual(iid, IEditController::iid))
        *obj = static_cast<IEditController*>(this);
    else
        return kNoInterface;
    // All three interfaces share one count, so it does not matter through which of them the
    // reference is released.
    addRef();
    return kResultOk;
}

// Relaxed order is enough here, since a caller must already hold a reference to add another; the
// ordering is needed in release, before the delete.
uint32 SingleComponentEffect::addRef() { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 SingleComponentEffect::release() {
    // Acquire-release order makes the writes of other threads that dropped their references
    // visible to the thread that deletes. With two holders the count goes 2, 1, 0 and the second
    // release destroys the effect; left is a local, so it can be returned afterwards.
    uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

tresult SingleComponentEffect::initialize(FUnknown* context) {
    // A second initialize is refused, also when the first one came without a context.
    if (initialized || hostContext != nullptr) return kResultFalse;
    initialized = true;
    hostContext = context;
    // The reference is held until terminate or the destructor, so getHostContext stays usable in
    // between.
    if (hostContext != nullptr) hostContext->addRef();
    return kResultOk;
}

// Brings the object back to a state that initialize accepts. The lists are emptied too, so buses
// and parameters added again after a new initialize are not doubled. The processing setup and the
// reference count are kept.
tresult SingleComponentEffect::terminate() {
    removeParameters();
    removeAudioBusses();
    eventInputs.clear();
    eventOutputs.clear();
    if (IComponentHandler* handler = componentHandler.exchange(nullptr)) handler->release();
    if (hostContext != nullptr) hostContext->release();
    // Must be nulled after the release: initialize refuses while it is set, and the destructor
    // would release it a second time.
    hostContext = nullptr;
    initialized = false;
    return kResultOk;
}

tresult SingleComponentEffect::getControllerClassId(TUID) { return kNotImplemented; }
tresult SingleComponentEffect::setIoMode(IoMode) { return kNotImplemented; }

// Maps a direction to its list and gives null for other values, which each caller has to handle.
std::vector<AudioBus>* SingleComponentEffect::audioBuses(BusDirection dir) {
    if (dir == kInput) return &audioInputs;
    if (dir == kOutput) return &audioOutputs;
    return nullptr;
}

std::vector<EventBus>* SingleComponentEffect::eventBuses(BusDirection dir) {
    if (dir == kInput) return &eventInputs;
    if (dir == kOutput) return &eventOutputs;
    return nullptr;
}

int32 SingleComponentEffect::getBusCount(MediaType type, BusDirection dir) {
    if (type == kAudio) {
        auto* buses = audioBuses(dir);
        // An unknown direction reports no buses instead of an error, as does an unknown media type
        // below.
        return buses != nullptr ? static_cast<int32>(buses->size()) : 0;
    }
    if (type == kEvent) {
        auto* buses = eventBuses(dir);
        return buses != nullptr ? static_cast<int32>(buses->size()) : 0;
    }
    return 0;
}

tresult SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) {
    if (bus == nullptr) return kInvalidArgument;
    // A bad direction or index turns into a null bus in busAt, and describeBus answers that with
    // kInvalidArgument.
    if (type == kAudio) return describeBus(busAt(audioBuses(dir), index), kAudio, dir, bus);
    if (type == kEvent) return describeBus(busAt(eventBuses(dir), index), kEvent, dir, bus);
    return kInvalidArgument;
}

tresult SingleComponentEffect::getRoutingInfo(RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

tresult SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    if (type == kAudio) return activate(busAt(audioBuses(dir), index), state);
    if (type == kEvent) return activate(busAt(eventBuses(dir), index), state);
    return kInvalidArgument;
}

// Accepted without any work, so a derived effect overrides this only if it has something to start
// or stop.
tresult SingleComponentEffect::setActive(TBool) { return kResultOk; }
tresult SingleComponentEffect::componentSetState(IBStream*) { return kNotImplemented; }
tresult SingleComponentEffect::componentGetState(IBStream*) { return kNotImplemented; }

tresult SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                  SpeakerArrangement* outputs, int32 numOuts) {
    // All checks come before the first write, so a refused call leaves every arrangement as it
    // was. A null array is allowed when its count is 0.
    if (numIns < 0 || numOuts < 0) return kInvalidArgument;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr)) return kInvalidArgument;
    // More buses than exist are refused, but fewer are accepted: with two inputs and numIns = 1,
    // bus 0 changes and bus 1 keeps its arrangement.
    if (numIns > static_cast<int32>(audioInputs.size()) || numOuts > static_cast<int32>(audioOutputs.size()))
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i) audioInputs[i].arrangement = inputs[i];
    for (int32 i = 0; i < numOuts; ++i) audioOutputs[i].arrangement = outputs[i];
    return kResultTrue;
}

tresult SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) {
    auto* buses = audioBuses(dir);
    if (arr == nullptr || buses == nullptr || index < 0 || index >= static_cast<int32>(buses->size()))
        return kInvalidArgument;
    *arr = (*buses)[index].arrangement;
    return kResultTrue;
}

tresult SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize) {
    // Called by setupProcessing as a virtual, so a derived class that overrides it also changes
    // which setups are accepted here.
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 SingleComponentEffect::getLatencySamples() { return 0; }

tresult SingleComponentEffect::setupProcessing(ProcessSetup* setup) {
    if (setup == nullptr) return kInvalidArgument;
    if (canProcessSampleSize(setup->symbolicSampleSize) != kResultTrue) return kResultFalse;
    // Stored only after the checks, so currentSetup returns the last accepted setup.
    processSetup = *setup;
    return kResultOk;
}

tresult SingleComponentEffect::setProcessing(TBool) { return kNotImplemented; }
tresult SingleComponentEffect::process(ProcessData*) { return kNotImplemented; }
uint32 SingleComponentEffect::getTailSamples() { return kNoTail; }

tresult SingleComponentEffect::setComponentState(IBStream*) { return kNotImplemented; }
tresult SingleComponentEffect::controllerSetState(IBStream*) { return kNotImplemented; }
tresult SingleComponentEffect::controllerGetState(IBStream*) { return kNotImplemented; }

int32 SingleComponentEffect::getParameterCount() { return static_cast<int32>(parameters.size()); }

tresult SingleComponentEffect::getParameterInfo(int32 paramIndex, ParameterInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    // The range check guards the vector access below; getParameterCount gives the host the valid
    // range, 0 to count - 1.
    if (paramIndex < 0 || paramIndex >= static_cast<int32>(parameters.size())) return kResultFalse;
    *info = parameters[paramIndex];
    return kResultTrue;
}

tresult SingleComponentEffect::getParamStringByValue(ParamID, ParamValue, TChar*) { return kResultFalse; }
tresult SingleComponentEffect::getParamValueByString(ParamID, TChar*, ParamValue*) { return kResultFalse; }
// With no override the plain value is the normalized one, in both directions, so converting there
// and back changes nothing.
ParamValue SingleComponentEffect::normalizedParamToPlain(ParamID, ParamValue value) { return value; }
ParamValue SingleComponentEffect::plainParamToNormalized(ParamID, ParamValue value) { return value; }

ParamValue SingleComponentEffect::getParamNormalized(ParamID id) {
    // The id is not an index, so the list is searched for it and the position found is used in
    // parameterValues. If an id was added twice, the first entry answers here and in
    // setParamNormalized. An unknown id reads as 0.0.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == id) return parameterValues[i];
    return 0.0;
}

tresult SingleComponentEffect::setParamNormalized(ParamID id, ParamValue value) {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == id) {
            // Changes the stored value without calling the component handler; edits are reported
            // to the host by beginEdit, performEdit and endEdit.
            parameterValues[i] = value;
            return kResultTrue;
        }
    return kResultFalse;
}

tresult SingleComponentEffect::setComponentHandler(IComponentHandler* handler) {
    // The new handler is counted before the old one is released. If the host sets the same handler
    // again, its count goes up and then down and cannot reach 0 in between. A null handler just
    // drops the old one.
    if (handler != nullptr) handler->addRef();
    if (IComponentHandler* old = componentHandler.exchange(handler, std::memory_order_acq_rel))
        old->release();
    return kResultTrue;
}

// Null tells the host that there is no editor; an effect with a view overrides this.
IPlugView* SingleComponentEffect::createView(FIDString) { return nullptr; }

tresult SingleComponentEffect::beginEdit(ParamID id) {
    // The pointer is loaded once, so the null test and the call use the same handler even if
    // another is set meanwhile.
    IComponentHandler* handler = getComponentHandler();
    return handler != nullptr ? handler->beginEdit(id) : kResultFalse;
}

tresult SingleComponentEffect::performEdit(ParamID id, ParamValue valueNormalized) {
    IComponentHandler* handler = getComponentHandler();
    return handler != nullptr ? handler->performEdit(id, valueNormalized) : kResultFalse;
}

tresult SingleComponentEffect::endEdit(ParamID id) {
    IComponentHandler* handler = getComponentHandler();
    return handler != nullptr ? handler->endEdit(id) : kResultFalse;
}

void SingleComponentEffect::addAudioInput(const char* name, SpeakerArrangement arrangement, BusType type,
                                          uint32 flags) {
    // Appending fixes the bus index: the first input added is bus 0, the next is bus 1.
    audioInputs.push_back(makeAudioBus(name, arrangement, type, flags));
}

void SingleComponentEffect::addAudioOutput(const char* name, SpeakerArrangement arrangement, BusType type,
                                           uint32 flags) {
    audioOutputs.push_back(makeAudioBus(name, arrangement, type, flags));
}

void SingleComponentEffect::addEventInput(const char* name, int32 channels, BusType type, uint32 flags) {
    // The bus starts inactive, like an audio bus. The channel count is stored as given, as there
    // is no arrangement to derive it from.
    EventBus bus{};
    widenInto(bus.name, name);
    bus.busType = type;
    bus.flags = flags;
    bus.channelCount = channels;
    eventInputs.push_back(bus);
}

// Leaves the event buses alone; terminate clears those itself.
void SingleComponentEffect::removeAudioBusses() {
    audioInputs.clear();
    audioOutputs.clear();
}

void SingleComponentEffect::addParameter(ParamID id, const char* title, int32 flags, ParamValue defaultValue,
                                         int32 stepCount) {
    ParameterInfo info{};
    info.id = id;
    widenInto(info.title, title);
    widenInto(info.shortTitle, title);
    info.stepCount = stepCount;
    info.defaultNormalizedValue = defaultValue;
    info.unitId = kRootUnitId;
    info.flags = flags;
    // Both lists must grow together, since a value is found by the position of its info. The
    // parameter starts at its default.
    parameters.push_back(info);
    parameterValues.push_back(defaultValue);
}

void SingleComponentEffect::removeParameters() {
    // Cleared as a pair for the same reason; clearing just one would match values to the wrong
    // ids.
    parameters.clear();
    parameterValues.clear();
}

}  // namespace vexo::vst3
