// VST3 component side of the adapter: lifecycle, buses, parameters, state stream and MIDI mapping.
#include "VST3WrapperEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "common/ChannelNames.h"
#include "common/EchoGuard.h"
#include "common/HostParameters.h"
#include "common/StateFrame.h"
#include "vst3/Strings.h"

namespace vexo::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;
using adapters::EchoGuard;

namespace {

// Size of the buffer getParamStringByValue hands to the plug-in for a parameter's text,
// terminating zero included.
constexpr int32 kTextSize = 256;
// Upper bound of 1048576 frames on whatever block size the host or the plug-in reports, applied
// before buffers are sized from it.
constexpr int32 kMaxBlockFrames = 1 << 20;

// The host's IBStream as the state frame's source, from the position it had when handed over.
class StreamSource final : public adapters::StateSource {
public:
    // The stream is borrowed: no reference is taken or released here, so the object must not
    // outlive the call that received the stream.
    explicit StreamSource(IBStream* stream) : stream(stream) {}
    // Measures the stream: tell, seek to the end, seek back. False when the stream refuses.
    bool open() {
        int64 start = 0;
        // The end is kept as an absolute position. With a start of 100 and an end of 160,
        // remaining() first returns 60, then shrinks by the size of each complete read.
        if (stream->tell(&start) != kResultOk || stream->seek(0, kIBSeekEnd, &end) != kResultOk) return false;
        position = start;
        // Without this seek back the first read would begin at the end of the stream.
        return stream->seek(start, kIBSeekSet, nullptr) == kResultOk;
    }
    int64_t remaining() override { return end - position; }
    // Host streams may report success for a short read; only the byte count tells.
    bool read(void* buffer, int32_t size) override {
        // Starting at -1 makes a stream that never fills in the count fail the comparison below.
        // Position moves only after a complete read, so a failed one leaves remaining() unchanged.
        int32 got = -1;
        if (stream->read(buffer, size, &got) != kResultOk || got != size) return false;
        position += size;
        return true;
    }

private:
    IBStream* stream;
    int64 position = 0, end = 0;
};

// The writing counterpart of StreamSource. It borrows the stream in the same way, but accepts a
// missing byte count, which the source treats as a failure.
class StreamSink final : public adapters::StateSink {
public:
    explicit StreamSink(IBStream* stream) : stream(stream) {}
    bool write(const void* buffer, int32_t size) override {
        int32 written = -1;
        // IBStream::write takes a non-const pointer, hence the cast.
        if (stream->write(const_cast<void*>(buffer), size, &written) != kResultOk) return false;
        return written == -1 || written == size;  // -1: the stream did not report a count
    }

private:
    IBStream* stream;
};

}  // namespace

// A null plug-in factory is replaced by createPluginInstance, so initialize can call makePlugin
// untested. The other two may stay null and are tested where they are used.
VST3WrapperEffect::VST3WrapperEffect(PluginFactoryFunction makePlugin, ViewFactoryFunction makeView,
                                     GuiFactoryFunction makeGui)
    : makePlugin(makePlugin != nullptr ? makePlugin : createPluginInstance),
      makeView(makeView),
      makeGui(makeGui) {}

VST3WrapperEffect::~VST3WrapperEffect() {
    // A host may release an object whose initialize failed or that it never terminated, and a
    // view of it may outlive it.
    stopLatencyTimer();
    // Editors close in here, while the plug-in they work on still exists. After terminate this
    // returns at once.
    destroyPlugin();
    // The list is emptied first and a copy is walked, so a view that reports back through
    // viewClosed cannot disturb the loop. Each view drops its pointer to this object, and its own
    // later destruction then skips viewClosed.
    const std::vector<ComponentView*> open(views);
    views.clear();
    for (ComponentView* view : open) view->componentGone();
}

tresult VST3WrapperEffect::queryInterface(const TUID iid, void** obj) {
    // Only the interface this class adds is answered here; the base class resolves the rest. The
    // cast matters because the IMidiMapping part has its own address inside the object.
    if (obj != nullptr && iidEqual(iid, IMidiMapping::iid)) {
        *obj = static_cast<IMidiMapping*>(this);
        addRef();
        return kResultOk;
    }
    return SingleComponentEffect::queryInterface(iid, obj);
}

tresult VST3WrapperEffect::LatencyTimer::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    // Both accepted ids yield the same pointer; for any other id the caller's pointer stays null.
    if (!iidEqual(iid, Linux::ITimerHandler::iid) && !iidEqual(iid, FUnknown::iid)) return kNoInterface;
    *obj = static_cast<Linux::ITimerHandler*>(this);
    addRef();
    return kResultOk;
}

// ---- lifecycle -------------------------------------------------------------------------

tresult VST3WrapperEffect::initialize(FUnknown* context) {
    // The base goes first because the buses and parameters below are added to it. If it fails, no
    // plug-in is created.
    tresult result = SingleComponentEffect::initialize(context);
    if (result != kResultOk) return result;
    try {
        plugin = makePlugin();
        // A factory that returns null takes the same path as a failed allocation: everything is
        // undone and the host gets kOutOfMemory.
        if (plugin == nullptr) throw std::bad_alloc();
        adapters::connectHostEvents(*plugin, *this);

        int32 in = 0, out = 0, outputBuses = 0;
        plugin->getChannelConfig(&in, &out, &outputBuses);
        buildAudioBuses(in, out, outputBuses);

        // Must be settled before buildParameters, which reserves 2080 parameter ids for each MIDI
        // input.
        midiInputCount = std::clamp(plugin->getMidiInputCount(), 0, kMaxMidiInputs);
        char name[64];
        // A single input is named without a number, two become "MIDI In 1" and "MIDI In 2", and
        // none adds no event bus.
        if (midiInputCount == 1) {
            addEventInput("MIDI In", 16, kMain, BusInfo::kDefaultActive);
        } else {
            for (int32 i = 0; i < midiInputCount; ++i) {
                std::snprintf(name, sizeof name, "MIDI In %d", i + 1);
                addEventInput(name, 16, kMain, BusInfo::kDefaultActive);
            }
        }
        buildParameters();

        latency.forget();
        // The watcher receives the host's name before it is asked whether it polls by timer.
        readHostName();
        if (latency.polledByTimer()) startLatencyTimer();
    } catch (...) {
        // Undoes the partial setup in reverse order, so a failed initialize leaves no plug-in
        // behind and the methods that need one answer as not initialized.
        destroyPlugin();
        SingleComponentEffect::terminate();
        return kOutOfMemory;
    }
    return kResultOk;
}

// Ids are laid out in three consecutive ranges: plug-in parameters, one entry per MIDI controller,
// then bypass. With 10 parameters and one MIDI input these are 0 to 9, 10 to 2089 and 2090.
// isPluginParameter, isControllerParameter and getMidiControllerAssignment depend on this layout,
// so a change here must be made there too.
void VST3WrapperEffect::buildParameters() {
    parameterCount = std::max(plugin->getParameterCount(), 0);
    for (int32 i = 0; i < parameterCount; ++i) {
        char fallback[adapters::kParameterTitleSize];
        addParameter(static_cast<ParamID>(i), adapters::parameterTitle(*plugin, i, fallback),
                     ParameterInfo::kCanAutomate, plugin->getParameterDefault(i),
                     adapters::parameterStepCount(*plugin, i));
    }
    char name[64];
    for (int32 input = 0; input < midiInputCount; ++input)
        for (int32 channel = 0; channel < 16; ++channel)
            for (int32 controller = 0; controller < kControllersPerChannel; ++controller) {
                // Input and channel count from 1 in the name, the controller from 0: the first
                // entry is "Dummy 1-0" with one input and "Dummy 1-1-0" with several.
                if (midiInputCount == 1)
                    std::snprintf(name, sizeof name, "Dummy %d-%d", channel + 1, controller);
                else
                    std::snprintf(name, sizeof name, "Dummy %d-%d-%d", input + 1, channel + 1, controller);
                // With 10 parameters, input 0, channel 2 and controller 7 get 10 + 0 + 260 + 7 =
                // 277. getMidiControllerAssignment repeats this formula and must give the same id.
                ParamID id = static_cast<ParamID>(parameterCount + input * kControllersPerMidiInput +
                                                  channel * kControllersPerChannel + controller);
                addParameter(id, name, ParameterInfo::kCanAutomate, 0.0);
            }
    // The first id after the controller range; without MIDI inputs it equals parameterCount.
    bypassParamId = static_cast<ParamID>(parameterCount + kControllersPerMidiInput * midiInputCount);
    // A toggle: hosts draw it as a switch and store 0 or 1.
    addParameter(bypassParamId, "Bypass", ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, 0.0, 1);
}

tresult VST3WrapperEffect::terminate() {
    // The timer goes first so that it no longer fires while the plug-in is torn down. Both helpers
    // return at once when there is nothing to undo, so the destructor can repeat them.
    stopLatencyTimer();
    destroyPlugin();
    latency.forget();
    // Bypass and transport are reset so that a later initialize starts with bypass off and a blank
    // time.
    bypassed.store(false);
    timeInfo = TimeInfo{};
    return SingleComponentEffect::terminate();
}

void VST3WrapperEffect::destroyPlugin() {
    if (plugin == nullptr) return;
    // An editor still open on the plug-in closes first: its timer would reach a freed plug-in.
    for (ComponentView* view : std::vector<ComponentView*>(views)) view->closeEditor();
    plugin->destroy();
    // A null plug-in is what the other methods test for "not initialized". With both counts at 0,
    // no id passes as a plug-in or controller parameter any more.
    plugin = nullptr;
    parameterCount = 0;
    midiInputCount = 0;
}

void VST3WrapperEffect::readHostName() {
    // The query yields a counted reference, released as soon as the name has been fetched. Without
    // a host application or a name, the plug-in and the watcher are told nothing.
    auto* host = queryInterfaceOf<IHostApplication>(getHostContext());
    if (host == nullptr) return;
    String128 wide{};
    tresult result = host->getName(wide);
    host->release();
    if (result != kResultOk) return;
    char name[128];
    narrowInto(name, sizeof name, wide);
    // The length passed includes the terminating zero: a three-letter name is sent as 4 bytes.
    plugin->extension("hoststr", name, static_cast<int32_t>(std::strlen(name) + 1), EXT_READ);
    latency.setHost(name);
}

void VST3WrapperEffect::startLatencyTimer() {
    // Linux has no process-wide run loop; the host lends one through its context when it can.
    latencyRunLoop = queryInterfaceOf<Linux::IRunLoop>(getHostContext());
    if (latencyRunLoop == nullptr) return;
    if (latencyRunLoop->registerTimer(&latencyTimer, adapters::kLatencyTimerMs) != kResultOk) {
        latencyRunLoop->release();
        latencyRunLoop = nullptr;
    }
}

void VST3WrapperEffect::stopLatencyTimer() {
    if (latencyRunLoop == nullptr) return;
    // Unregistering needs the run loop alive, so the reference is released afterwards. The cleared
    // pointer turns a second call into a no-op.
    latencyRunLoop->unregisterTimer(&latencyTimer);
    latencyRunLoop->release();
    latencyRunLoop = nullptr;
}

// Reached from the timer and from setActive. The restart flag asks the host to read
// getLatencySamples again.
void VST3WrapperEffect::checkLatencyChange() {
    if (plugin == nullptr || !latency.changed(*plugin)) return;
    if (IComponentHandler* handler = getComponentHandler()) handler->restartComponent(kLatencyChanged);
}

void VST3WrapperEffect::buildAudioBuses(SpeakerMask in, SpeakerMask out, int32 outputBuses) {
    char name[adapters::kChannelNameSize];
    int32 inChannels = speakerCount(in);
    // Side chains are added only behind a main input. A stereo input with two side chains gives
    // one main and two aux buses; an empty input mask gives no input bus at all, whatever the
    // side-chain count.
    if (inChannels > 0) {
        adapters::inputBusName(name, sizeof name, inChannels);
        addAudioInput(name, toVst3Arrangement(in), kMain, BusInfo::kDefaultActive);
        SpeakerMask sideChain = plugin->getSideChainArrangement();
        int32 sideChains = std::max(plugin->getSideChainCount(), 0);
        for (int32 i = 0; i < sideChains; ++i) {
            adapters::sideChainBusName(name, sizeof name, i + 1, sideChain);
            addAudioInput(name, toVst3Arrangement(sideChain), kAux, BusInfo::kDefaultActive);
        }
    }
    int32 c = speakerCount(out);
    if (c <= 0) return;
    // Every output bus has the same arrangement, since the plug-in's configuration holds one
    // output mask and a bus count.
    for (int32 bus = 1; bus <= outputBuses; ++bus) {
        adapters::outputBusName(name, sizeof name, bus, c);
        addAudioOutput(name, toVst3Arrangement(out), kMain, BusInfo::kDefaultActive);
    }
}

tresult VST3WrapperEffect::setActive(TBool state) {
    // Switching off without a plug-in succeeds because there is nothing to stop; switching on
    // cannot.
    if (plugin == nullptr) return state ? kNotInitialized : kResultOk;
    if (!state) {
        plugin->suspend();
        return kResultOk;
    }
    const ProcessSetup& setup = currentSetup();
    // Block size, rate and offline mode are set before resume, so the plug-in starts with the
    // values of the current setup. A host maximum of 0 becomes 1 frame.
    plugin->setBlockSize(std::clamp(setup.maxSamplesPerBlock, 1, kMaxBlockFrames));
    plugin->setSampleRate(static_cast<float>(setup.sampleRate));
    plugin->setOffline(setup.processMode == kOffline);
    plugin->resume();
    // Skipped while a timer is registered, which then does this check itself.
    if (latencyCheckedOnMainThread()) checkLatencyChange();
    // Comes after resume, so the buffers follow the block size and latency the plug-in reports
    // once running. If they cannot be made, suspend takes the resume back.
    if (!prepareBuffers(plugin->getBlockSize())) {
        plugin->suspend();
        return kOutOfMemory;
    }
    return kResultOk;
}

// Main thread: everything a block of up to `frames` frames needs, so process allocates nothing.
bool VST3WrapperEffect::prepareBuffers(int32 frames) {
    // The router is prepared first, and if it fails the bypass delay is left alone. The delay gets
    // the plug-in's current latency, so a change of latency needs another call.
    return router.prepare(std::clamp(frames, 0, kMaxBlockFrames), plugin->getInputCount()) &&
           bypassDelay.prepare(plugin->getInputCount(), plugin->getLatency());
}

// ---- state stream ----------------------------------------------------------------------

tresult VST3WrapperEffect::componentGetState(IBStream* stream) {
    if (plugin == nullptr) return kNotInitialized;
    if (stream == nullptr) return kInvalidArgument;
    StreamSink sink(stream);
    // The bypass switch belongs to the wrapper, not the plug-in, so it is passed separately into
    // the frame.
    switch (adapters::writeStateFrame(sink, *plugin, isBypassed())) {
        case adapters::StateResult::Saved: return kResultOk;
        case adapters::StateResult::OutOfMemory: return kOutOfMemory;
        default: return kResultFalse;
    }
}

tresult VST3WrapperEffect::componentSetState(IBStream* stream) {
    if (plugin == nullptr) return kNotInitialized;
    if (stream == nullptr) return kInvalidArgument;
    StreamSource source(stream);
    // Has to precede the frame reader, because remaining() depends on the end measured here.
    if (!source.open()) return kResultFalse;
    // A working copy: the real switch is stored only when the whole frame has loaded, so a failed
    // load leaves bypass as it was.
    bool bypass = isBypassed();
    // The restored values are the host's own: reported back they would pass for edits (the
    // project marked modified, undo steps, automation written in write or latch mode).
    EchoGuard guard(hostSetDepth);
    switch (adapters::readStateFrame(source, *plugin, &bypass)) {
        case adapters::StateResult::Loaded: bypassed.store(bypass); return kResultOk;
        case adapters::StateResult::OutOfMemory: return kOutOfMemory;
        default: return kResultFalse;  // malformed, or refused by the plug-in: the host must know
    }
}

// ---- bus arrangements ------------------------------------------------------------------

tresult VST3WrapperEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                              SpeakerArrangement* outputs, int32 numOuts) {
    if (plugin == nullptr) return kNotInitialized;
    if (numIns < 0 || numOuts < 0) return kInvalidArgument;
    if (numOuts > kMaxHostChannels) return kResultFalse;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr)) return kInvalidArgument;
    if (numIns > 1) return kResultFalse;
    // The plug-in accepts a single output layout for all buses, so two stereo outputs can pass
    // while a stereo and a mono one are refused.
    for (int32 i = 1; i < numOuts; ++i)
        if (outputs[i] != outputs[0]) return kResultFalse;

    // An absent input or output becomes an empty mask, which counts as 0 channels below.
    SpeakerMask in = numIns == 1 ? toToolkitLayout(inputs[0]) : 0;
    SpeakerMask out = numOuts > 0 ? toToolkitLayout(outputs[0]) : 0;
    int32 inChannels = speakerCount(in);
    int32 outChannels = speakerCount(out);

    if (plugin->isChannelConfigSupported(in, out, numOuts)) {
        plugin->setChannelConfig(in, out, numOuts);
    } else {
        // A mono input feeds both inputs of a stereo configuration.
        if (inChannels != 1 || outChannels < 1 || numOuts != 1) return kResultFalse;
        // Mono in with mono or stereo out is tried as stereo to stereo, while an output of three
        // or more channels keeps its own layout. Only the plug-in sees the substitute: the buses
        // below are built from the host's own masks.
        SpeakerMask fallbackOut = outChannels >= 3 ? out : kSpeakerStereo;
        if (!plugin->isChannelConfigSupported(kSpeakerStereo, fallbackOut, 1)) return kResultFalse;
        plugin->setChannelConfig(kSpeakerStereo, fallbackOut, 1);
    }
    // Buses keep their activation by index across the rebuild; hosts activate before arranging.
    std::vector<bool> inActive, outActive;
    // Must be read before removeAudioBusses discards the buses.
    for (const AudioBus& b : audioInputBuses()) inActive.push_back(b.active);
    for (const AudioBus& b : audioOutputBuses()) outActive.push_back(b.active);
    try {
        removeAudioBusses();
        buildAudioBuses(in, out, numOuts);
        // Only buses that were active are switched on again. With outputs on and off before the
        // rebuild, just index 0 is activated here.
        for (int32 i = 0; i < static_cast<int32>(inActive.size()); ++i)
            if (inActive[static_cast<std::size_t>(i)]) activateBus(kAudio, kInput, i, 1);
        for (int32 i = 0; i < static_cast<int32>(outActive.size()); ++i)
            if (outActive[static_cast<std::size_t>(i)]) activateBus(kAudio, kOutput, i, 1);
    } catch (...) {
        return kOutOfMemory;
    }
    // A running plug-in needs buffers for the new channel counts at once; a suspended one gets
    // them in the next setActive.
    if (plugin->isResumed() && !prepareBuffers(plugin->getBlockSize())) return kOutOfMemory;
    return kResultOk;
}

uint32 VST3WrapperEffect::getLatencySamples() {
    if (plugin == nullptr) return 0;
    // A negative latency would turn into a huge unsigned number, so it is reported as 0.
    return static_cast<uint32>(std::max(plugin->getLatency(), 0));
}

uint32 VST3WrapperEffect::getTailSamples() {
    if (plugin == nullptr) return 0;
    // Added in 64 bits, since a large tail plus the latency can exceed 32. A latency of 4800 and a
    // tail of 2147483647 make 2147488447, which is reported as 2147483647.
    int64_t tail = static_cast<int64_t>(plugin->getLatency()) + plugin->getTail();
    return static_cast<uint32>(std::clamp<int64_t>(tail, 0, INT32_MAX));
}

// ---- parameters ------------------------------------------------------------------------

bool VST3WrapperEffect::isControllerParameter(ParamID id) const {
    // With 10 plug-in parameters and one MIDI input this accepts 10 to 2089. Without MIDI inputs
    // the range is empty.
    return id >= static_cast<ParamID>(parameterCount) &&
           id < static_cast<ParamID>(parameterCount + kControllersPerMidiInput * midiInputCount);
}

ParamValue VST3WrapperEffect::getParamNormalized(ParamID id) {
    if (plugin == nullptr) return 0.0;
    if (id == bypassParamId) return isBypassed() ? 1.0 : 0.0;
    if (isPluginParameter(id)) return plugin->getParameter(static_cast<int32_t>(id));
    // Controller parameters keep no value here, so they read as 0, the default they were
    // registered with, and so does an unknown id.
    return 0.0;
}

tresult VST3WrapperEffect::setParamNormalized(ParamID id, ParamValue value) {
    if (plugin == nullptr) return kNotInitialized;
    float normalized = 0.0f;
    // Values that cannot be normalized are refused before anything changes, bypass included.
    if (!adapters::normalizedFromHost(value, &normalized)) return kInvalidArgument;
    if (id == bypassParamId) {
        // Anything above 0 switches bypass on, so 0.2 counts as on, matching the text
        // getParamStringByValue shows.
        bypassed.store(value > 0.0);
        return kResultOk;
    }
    if (!isPluginParameter(id)) return kResultFalse;
    // While the guard lives, a parameterChanged that the plug-in raises on this thread marks the
    // editor dirty but is not sent to the host as an edit.
    EchoGuard guard(hostSetDepth);
    plugin->setParameter(static_cast<int32_t>(id), normalized);
    return kResultOk;
}

tresult VST3WrapperEffect::getParamStringByValue(ParamID id, ParamValue value, TChar* string) {
    if (string == nullptr) return kInvalidArgument;
    if (plugin == nullptr) return kNotInitialized;
    char text[kTextSize] = {};
    if (id == bypassParamId) {
        std::snprintf(text, sizeof text, "%s", value > 0.0 ? "On" : "Off");
    } else if (isPluginParameter(id)) {
        // NaN is tested on its own because clamp would let it through. A value of 1.5 is shown as
        // 1.
        float v = std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, 0.0, 1.0));
        plugin->getParameterText(static_cast<int32_t>(id), v, text);
        // Keeps the text terminated even if the plug-in fills all 256 bytes.
        text[kTextSize - 1] = 0;
    } else {
        return kResultFalse;
    }
    // 128 characters is the capacity of the VST3 String128 the host passes.
    widenInto(string, 128, text);
    return kResultOk;
}

tresult VST3WrapperEffect::getParamValueByString(ParamID id, TChar* string, ParamValue* value) {
    if (string == nullptr || value == nullptr) return kInvalidArgument;
    if (plugin == nullptr) return kNotInitialized;
    char text[128];
    narrowInto(text, sizeof text, string);
    std::string_view t = text;
    if (id == bypassParamId) {
        // Only these exact spellings are accepted; "OFF" is refused.
        if (t == "Off" || t == "off" || t == "0") {
            *value = 0.0;
            return kResultOk;
        }
        if (t == "On" || t == "on" || t == "1") {
            *value = 1.0;
            return kResultOk;
        }
        return kResultFalse;
    }
    if (!isPluginParameter(id)) return kResultFalse;
    float parsed = plugin->parseParameterText(static_cast<int32_t>(id), text);
    // The plug-in answers -1 for text it cannot parse, and the caller's value then stays
    // untouched.
    if (parsed == -1.0f) return kResultFalse;
    *value = parsed;
    return kResultOk;
}

tresult VST3WrapperEffect::getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber controller,
                                                       ParamID* id) {
    if (id == nullptr) return kInvalidArgument;
    // Channels count from 0 to 15. These checks keep the computed id inside the controller range,
    // below the bypass id.
    if (busIndex < 0 || busIndex >= midiInputCount || channel < 0 || channel > 15 || controller < 0 ||
        controller >= kControllersPerChannel)
        return kResultFalse;
    *id = static_cast<ParamID>(parameterCount + busIndex * kControllersPerMidiInput +
                               channel * kControllersPerChannel + controller);
    return kResultOk;
}

IPlugView* VST3WrapperEffect::createView(FIDString name) {
    // Before initialize there is no plug-in to edit.
    if (name == nullptr || std::strcmp(name, "editor") != 0 || plugin == nullptr || makeView == nullptr)
        return nullptr;
    return makeView(*this);
}

bool VST3WrapperEffect::viewOpened(ComponentView* view) {
    // A failed allocation becomes a false result, so the creator of the view can discard it
    // instead of having an exception cross into the host.
    try {
        views.push_back(view);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Erasing a view that is not in the list changes nothing.
void VST3WrapperEffect::viewClosed(ComponentView* view) { std::erase(views, view); }

// ---- host callbacks --------------------------------------------------------------------

void VST3WrapperEffect::editBegan(int32_t index) { beginEdit(static_cast<ParamID>(index)); }

void VST3WrapperEffect::editEnded(int32_t index) { endEdit(static_cast<ParamID>(index)); }

void VST3WrapperEffect::parameterChanged(int32_t index, float value) {
    // Set before the echo test, so an open editor also redraws for values that came from the host.
    guiDirty.store(true, std::memory_order_release);
    if (hostSetDepth.active()) return;
    // An index of -1 names no single parameter, so it only marks the editor dirty.
    if (index != -1) performEdit(static_cast<ParamID>(index), value);
}

void VST3WrapperEffect::stateLoaded() { guiDirty.store(true, std::memory_order_release); }

bool VST3WrapperEffect::timeRequested(TimeInfo& info) {
    // The plug-in gets a copy of the stored time, which is blank after initialize and again after
    // terminate.
    info = timeInfo;
    return true;
}

}  // namespace vexo::vst3
