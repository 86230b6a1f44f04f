// VST3 component side of the adapter: lifecycle, buses, parameters, state stream and MIDI mapping.
#include "VST3WrapperEffect.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "EchoGuard.h"
#include "vst3/Strings.h"

namespace vexo {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int32 kTextSize = 256;
constexpr int32 kMaxBlockFrames = 1 << 20;

void putLE32(uint8 out[4], uint32 v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8>(v >> (8 * i));
}

uint32 getLE32(const uint8 in[4]) {
    uint32 v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32>(in[i]) << (8 * i);
    return v;
}

// Host streams may report success for a short read; only the byte count tells.
bool readExact(IBStream* stream, void* buffer, int32 size) {
    int32 got = -1;
    if (stream->read(buffer, size, &got) != kResultOk) return false;
    return got == size;
}

bool writeAll(IBStream* stream, const void* buffer, int32 size) {
    if (size == 0) return true;
    int32 written = -1;
    if (stream->write(const_cast<void*>(buffer), size, &written) != kResultOk) return false;
    return written == -1 || written == size;  // -1: the stream did not report a count
}

}  // namespace

VST3WrapperEffect::VST3WrapperEffect(PluginFactoryFunction makePlugin)
    : makePlugin(makePlugin != nullptr ? makePlugin : createPluginInstance) {}

VST3WrapperEffect::~VST3WrapperEffect() {
    // A host may release an object whose initialize failed or that it never terminated.
    stopLatencyTimer();
    destroyPlugin();
}

tresult VST3WrapperEffect::queryInterface(const TUID iid, void** obj) {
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
    if (!iidEqual(iid, Linux::ITimerHandler::iid) && !iidEqual(iid, FUnknown::iid)) return kNoInterface;
    *obj = static_cast<Linux::ITimerHandler*>(this);
    addRef();
    return kResultOk;
}

// ---- lifecycle -------------------------------------------------------------------------

tresult VST3WrapperEffect::initialize(FUnknown* context) {
    tresult result = SingleComponentEffect::initialize(context);
    if (result != kResultOk) return result;
    try {
        plugin = makePlugin();
        if (plugin == nullptr) throw std::bad_alloc();
        plugin->setCallback(CALLBACK_BEGIN_EDIT, onBeginEdit, this);
        plugin->setCallback(CALLBACK_END_EDIT, onEndEdit, this);
        plugin->setCallback(CALLBACK_PARAMETER_CHANGED, onParameterChanged, this);
        plugin->setCallback(CALLBACK_STATE_LOADED, onStateLoaded, this);
        plugin->setCallback(CALLBACK_TIME_INFO, onTimeInfo, this);

        int32 in = 0, out = 0, outputBuses = 0;
        plugin->getChannelConfig(&in, &out, &outputBuses);
        buildAudioBuses(in, out, outputBuses);

        midiInputCount = std::clamp(plugin->getMidiInputCount(), 0, kMaxMidiInputs);
        char name[64];
        if (midiInputCount == 1) {
            addEventInput("MIDI In", 16, kMain, BusInfo::kDefaultActive);
        } else {
            for (int32 i = 0; i < midiInputCount; ++i) {
                std::snprintf(name, sizeof name, "MIDI In %d", i + 1);
                addEventInput(name, 16, kMain, BusInfo::kDefaultActive);
            }
        }

        parameterCount = std::max(plugin->getParameterCount(), 0);
        for (int32 i = 0; i < parameterCount; ++i) {
            const char* title = plugin->getParameterName(i);
            // Hosts reject parameters without a title, so an unnamed one gets its index.
            char fallback[32];
            if (title == nullptr || title[0] == 0) {
                std::snprintf(fallback, sizeof fallback, "Parameter %d", i + 1);
                title = fallback;
            }
            addParameter(static_cast<ParamID>(i), title, ParameterInfo::kCanAutomate,
                         plugin->getParameterDefault(i));
        }
        for (int32 input = 0; input < midiInputCount; ++input)
            for (int32 channel = 0; channel < 16; ++channel)
                for (int32 controller = 0; controller < kControllersPerChannel; ++controller) {
                    if (midiInputCount == 1)
                        std::snprintf(name, sizeof name, "Dummy %d-%d", channel + 1, controller);
                    else
                        std::snprintf(name, sizeof name, "Dummy %d-%d-%d", input + 1, channel + 1,
                                      controller);
                    ParamID id = static_cast<ParamID>(parameterCount + input * kControllersPerMidiInput +
                                                      channel * kControllersPerChannel + controller);
                    addParameter(id, name, ParameterInfo::kCanAutomate, 0.0);
                }
        bypassParamId = static_cast<ParamID>(parameterCount + kControllersPerMidiInput * midiInputCount);
        addParameter(bypassParamId, "Bypass", ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, 0.0);

        useLatencyTimer = false;
        readHostName();
        if (useLatencyTimer) startLatencyTimer();
    } catch (...) {
        destroyPlugin();
        SingleComponentEffect::terminate();
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult VST3WrapperEffect::terminate() {
    stopLatencyTimer();
    destroyPlugin();
    useLatencyTimer = false;
    lastLatency.store(0);
    bypassed.store(false);
    timeInfo = TimeInfo{};
    return SingleComponentEffect::terminate();
}

void VST3WrapperEffect::destroyPlugin() {
    if (plugin == nullptr) return;
    plugin->destroy();
    plugin = nullptr;
    parameterCount = 0;
    midiInputCount = 0;
}

void VST3WrapperEffect::readHostName() {
    auto* host = queryInterfaceOf<IHostApplication>(getHostContext());
    if (host == nullptr) return;
    String128 wide{};
    tresult result = host->getName(wide);
    host->release();
    if (result != kResultOk) return;
    char name[128];
    narrowInto(name, sizeof name, wide);
    const std::size_t length = std::strlen(name);
    plugin->extension("hoststr", name, static_cast<int32_t>(length + 1), EXT_READ);
    // These hosts want the latency change reported from their main thread.
    char lowered[128];
    for (std::size_t i = 0; i < length; ++i)
        lowered[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    std::string_view lowerName(lowered, length);
    for (const char* needle : {"steinberg", "cubase", "nuendo", "ableton", "live"})
        if (lowerName.find(needle) != std::string_view::npos) useLatencyTimer = true;
}

void VST3WrapperEffect::startLatencyTimer() {
    // Linux has no process-wide run loop; the host lends one through its context when it can.
    latencyRunLoop = queryInterfaceOf<Linux::IRunLoop>(getHostContext());
    if (latencyRunLoop == nullptr) return;
    if (latencyRunLoop->registerTimer(&latencyTimer, 100) != kResultOk) {
        latencyRunLoop->release();
        latencyRunLoop = nullptr;
    }
}

void VST3WrapperEffect::stopLatencyTimer() {
    if (latencyRunLoop == nullptr) return;
    latencyRunLoop->unregisterTimer(&latencyTimer);
    latencyRunLoop->release();
    latencyRunLoop = nullptr;
}

void VST3WrapperEffect::checkLatencyChange() {
    if (plugin == nullptr) return;
    int32 latency = plugin->getLatency();
    if (latency < 0) return;
    if (lastLatency.exchange(latency, std::memory_order_acq_rel) == latency) return;
    if (IComponentHandler* handler = getComponentHandler()) handler->restartComponent(kLatencyChanged);
}

void VST3WrapperEffect::buildAudioBuses(SpeakerMask in, SpeakerMask out, int32 outputBuses) {
    char name[64];
    int32 inChannels = speakerCount(in);
    if (inChannels > 0) {
        if (inChannels == 1)
            std::snprintf(name, sizeof name, "In 1");
        else if (inChannels == 2)
            std::snprintf(name, sizeof name, "In 1/2");
        else
            std::snprintf(name, sizeof name, "In 1-%d", inChannels);
        addAudioInput(name, toVst3Arrangement(in), kMain, BusInfo::kDefaultActive);
        SpeakerMask sideChain = plugin->getSideChainArrangement();
        int32 sideChains = std::max(plugin->getSideChainCount(), 0);
        for (int32 i = 0; i < sideChains; ++i) {
            std::snprintf(name, sizeof name, "S/C %d (%s)", i + 1, speakerArrangementName(sideChain));
            addAudioInput(name, toVst3Arrangement(sideChain), kAux, BusInfo::kDefaultActive);
        }
    }
    int32 c = speakerCount(out);
    if (c <= 0) return;
    for (int32 bus = 1; bus <= outputBuses; ++bus) {
        if (c == 1)
            std::snprintf(name, sizeof name, "Out %d", bus);
        else if (c == 2)
            std::snprintf(name, sizeof name, "Out %d/%d", 2 * bus - 1, 2 * bus);
        else
            std::snprintf(name, sizeof name, "Out %d-%d", (bus - 1) * c + 1, bus * c);
        addAudioOutput(name, toVst3Arrangement(out), kMain, BusInfo::kDefaultActive);
    }
}

tresult VST3WrapperEffect::setActive(TBool state) {
    if (plugin == nullptr) return state ? kNotInitialized : kResultOk;
    if (!state) {
        plugin->suspend();
        return kResultOk;
    }
    const ProcessSetup& setup = currentSetup();
    plugin->setBlockSize(std::clamp(setup.maxSamplesPerBlock, 1, kMaxBlockFrames));
    plugin->setSampleRate(static_cast<float>(setup.sampleRate));
    plugin->setOffline(setup.processMode == kOffline);
    plugin->resume();
    if (latencyCheckedOnMainThread()) checkLatencyChange();
    try {
        resizeScratch(plugin->getBlockSize());
    } catch (...) {
        plugin->suspend();
        return kOutOfMemory;
    }
    return kResultOk;
}

void VST3WrapperEffect::resizeScratch(int32 frames) {
    std::size_t n = static_cast<std::size_t>(std::clamp(frames, 0, kMaxBlockFrames));
    inputScratch.assign(n, 0.0f);
    outputScratch.assign(n, 0.0f);
    int32 inputs = std::clamp(plugin->getInputCount(), 0, kMaxHostChannels);
    inPlaceCopies.assign(n * static_cast<std::size_t>(inputs), 0.0f);
}

// ---- state stream ----------------------------------------------------------------------

tresult VST3WrapperEffect::componentGetState(IBStream* stream) {
    if (plugin == nullptr) return kNotInitialized;
    if (stream == nullptr) return kInvalidArgument;
    void* chunk = nullptr;
    int32 size = 0;
    try {
        size = plugin->saveState(&chunk);
    } catch (...) {
        return kOutOfMemory;
    }
    if (size < 0 || chunk == nullptr) size = 0;
    uint8 length[4];
    putLE32(length, static_cast<uint32>(size));
    uint8 trailer[kBypassTrailerSize];
    std::memcpy(trailer, kBypassTrailerTag, 4);
    putLE32(trailer + 4, 4);
    putLE32(trailer + 8, isBypassed() ? 1u : 0u);
    bool ok = writeAll(stream, kStateTag, 4) && writeAll(stream, length, 4) &&
              writeAll(stream, chunk, size) && writeAll(stream, trailer, kBypassTrailerSize);
    plugin->freeBuffer(chunk);
    return ok ? kResultOk : kResultFalse;
}

tresult VST3WrapperEffect::componentSetState(IBStream* stream) {
    if (plugin == nullptr) return kNotInitialized;
    if (stream == nullptr) return kInvalidArgument;
    int64 start = 0, end = 0;
    if (stream->tell(&start) != kResultOk) return kResultFalse;
    if (stream->seek(0, kIBSeekEnd, &end) != kResultOk) return kResultFalse;
    if (stream->seek(start, kIBSeekSet, nullptr) != kResultOk) return kResultFalse;
    int64 length = end - start;
    if (length == 0) return kResultOk;
    if (length < 8) return kResultFalse;

    uint8 head[4];
    if (!readExact(stream, head, 4)) return kResultFalse;
    int64 chunkLength = 0;
    int64 left = 0;
    bool framed = std::memcmp(head, kStateTag, 4) == 0;
    if (framed) {
        uint8 n[4];
        if (!readExact(stream, n, 4)) return kResultFalse;
        chunkLength = static_cast<int32>(getLE32(n));
        left = length - 8;
    } else {
        if (stream->seek(start, kIBSeekSet, nullptr) != kResultOk) return kResultFalse;
        chunkLength = length;
        left = length;
    }
    if (chunkLength < 0 || chunkLength > left || chunkLength > INT32_MAX) return kResultFalse;

    if (chunkLength > 0) {
        std::vector<uint8> chunk;
        try {
            chunk.resize(static_cast<std::size_t>(chunkLength));
        } catch (...) {
            return kOutOfMemory;
        }
        if (!readExact(stream, chunk.data(), static_cast<int32>(chunkLength))) return kResultFalse;
        plugin->loadState(chunk.data(), static_cast<int32_t>(chunkLength));
    }

    // Bypass travels in the trailer; a stream without one (older or bare) comes back active.
    bool bypass = false;
    uint8 trailer[kBypassTrailerSize];
    if (framed && left - chunkLength >= kBypassTrailerSize &&
        readExact(stream, trailer, kBypassTrailerSize) && std::memcmp(trailer, kBypassTrailerTag, 4) == 0 &&
        getLE32(trailer + 4) >= 4)
        bypass = (getLE32(trailer + 8) & 1u) != 0;
    bypassed.store(bypass);
    return kResultOk;
}

// ---- bus arrangements ------------------------------------------------------------------

tresult VST3WrapperEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                              SpeakerArrangement* outputs, int32 numOuts) {
    if (plugin == nullptr) return kNotInitialized;
    if (numIns < 0 || numOuts < 0) return kInvalidArgument;
    if (numOuts > kMaxHostChannels) return kResultFalse;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr)) return kInvalidArgument;
    if (numIns > 1) return kResultFalse;
    for (int32 i = 1; i < numOuts; ++i)
        if (outputs[i] != outputs[0]) return kResultFalse;

    SpeakerMask in = numIns == 1 ? toToolkitLayout(inputs[0]) : 0;
    SpeakerMask out = numOuts > 0 ? toToolkitLayout(outputs[0]) : 0;
    int32 inChannels = speakerCount(in);
    int32 outChannels = speakerCount(out);

    if (plugin->isChannelConfigSupported(in, out, numOuts)) {
        plugin->setChannelConfig(in, out, numOuts);
    } else {
        // A mono input feeds both inputs of a stereo configuration.
        if (inChannels != 1 || outChannels < 1 || numOuts != 1) return kResultFalse;
        SpeakerMask fallbackOut = outChannels >= 3 ? out : kSpeakerStereo;
        if (!plugin->isChannelConfigSupported(kSpeakerStereo, fallbackOut, 1)) return kResultFalse;
        plugin->setChannelConfig(kSpeakerStereo, fallbackOut, 1);
    }
    // Buses keep their activation by index across the rebuild; hosts activate before arranging.
    std::vector<bool> inActive, outActive;
    for (const AudioBus& b : audioInputBuses()) inActive.push_back(b.active);
    for (const AudioBus& b : audioOutputBuses()) outActive.push_back(b.active);
    try {
        removeAudioBusses();
        buildAudioBuses(in, out, numOuts);
        for (int32 i = 0; i < static_cast<int32>(inActive.size()); ++i)
            if (inActive[static_cast<std::size_t>(i)]) activateBus(kAudio, kInput, i, 1);
        for (int32 i = 0; i < static_cast<int32>(outActive.size()); ++i)
            if (outActive[static_cast<std::size_t>(i)]) activateBus(kAudio, kOutput, i, 1);
        if (plugin->isResumed()) resizeScratch(plugin->getBlockSize());
    } catch (...) {
        return kOutOfMemory;
    }
    return kResultOk;
}

uint32 VST3WrapperEffect::getLatencySamples() {
    if (plugin == nullptr) return 0;
    return static_cast<uint32>(std::max(plugin->getLatency(), 0));
}

uint32 VST3WrapperEffect::getTailSamples() {
    if (plugin == nullptr) return 0;
    int64_t tail = static_cast<int64_t>(plugin->getLatency()) + plugin->getTail();
    return static_cast<uint32>(std::clamp<int64_t>(tail, 0, INT32_MAX));
}

// ---- parameters ------------------------------------------------------------------------

bool VST3WrapperEffect::isControllerParameter(ParamID id) const {
    return id >= static_cast<ParamID>(parameterCount) &&
           id < static_cast<ParamID>(parameterCount + kControllersPerMidiInput * midiInputCount);
}

ParamValue VST3WrapperEffect::getParamNormalized(ParamID id) {
    if (plugin == nullptr) return 0.0;
    if (id == bypassParamId) return isBypassed() ? 1.0 : 0.0;
    if (isPluginParameter(id)) return plugin->getParameter(static_cast<int32_t>(id));
    return 0.0;
}

tresult VST3WrapperEffect::setParamNormalized(ParamID id, ParamValue value) {
    if (plugin == nullptr) return kNotInitialized;
    if (std::isnan(value)) return kInvalidArgument;
    if (id == bypassParamId) {
        bypassed.store(value > 0.0);
        return kResultOk;
    }
    if (!isPluginParameter(id)) return kResultFalse;
    EchoGuard guard(this);
    plugin->setParameter(static_cast<int32_t>(id), static_cast<float>(std::clamp(value, 0.0, 1.0)));
    return kResultOk;
}

tresult VST3WrapperEffect::getParamStringByValue(ParamID id, ParamValue value, TChar* string) {
    if (string == nullptr) return kInvalidArgument;
    if (plugin == nullptr) return kNotInitialized;
    char text[kTextSize] = {};
    if (id == bypassParamId) {
        std::snprintf(text, sizeof text, "%s", value > 0.0 ? "On" : "Off");
    } else if (isPluginParameter(id)) {
        float v = std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, 0.0, 1.0));
        plugin->getParameterText(static_cast<int32_t>(id), v, text);
        text[kTextSize - 1] = 0;
    } else {
        return kResultFalse;
    }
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
    if (parsed == -1.0f) return kResultFalse;
    *value = parsed;
    return kResultOk;
}

tresult VST3WrapperEffect::getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber controller,
                                                       ParamID* id) {
    if (id == nullptr) return kInvalidArgument;
    if (busIndex < 0 || busIndex >= midiInputCount || channel < 0 || channel > 15 || controller < 0 ||
        controller >= kControllersPerChannel)
        return kResultFalse;
    *id = static_cast<ParamID>(parameterCount + busIndex * kControllersPerMidiInput +
                               channel * kControllersPerChannel + controller);
    return kResultOk;
}

IPlugView* VST3WrapperEffect::createView(FIDString) {
    // The editor view is not part of this build.
    return nullptr;
}

// ---- host callbacks --------------------------------------------------------------------

int32_t VST3WrapperEffect::onBeginEdit(PluginInterface*, void* context, const char*, void* buffer,
                                       int32_t size, uint32_t) {
    auto* self = static_cast<VST3WrapperEffect*>(context);
    if (self == nullptr || buffer == nullptr || size < 4) return 0;
    int32_t index;
    std::memcpy(&index, buffer, 4);
    self->beginEdit(static_cast<ParamID>(index));
    return 1;
}

int32_t VST3WrapperEffect::onEndEdit(PluginInterface*, void* context, const char*, void* buffer, int32_t size,
                                     uint32_t) {
    auto* self = static_cast<VST3WrapperEffect*>(context);
    if (self == nullptr || buffer == nullptr || size < 4) return 0;
    int32_t index;
    std::memcpy(&index, buffer, 4);
    self->endEdit(static_cast<ParamID>(index));
    return 1;
}

int32_t VST3WrapperEffect::onParameterChanged(PluginInterface*, void* context, const char*, void* buffer,
                                              int32_t size, uint32_t) {
    auto* self = static_cast<VST3WrapperEffect*>(context);
    if (self == nullptr) return 0;
    self->guiDirty.store(true, std::memory_order_release);
    if (EchoGuard::active(self)) return 1;
    if (buffer == nullptr || size < static_cast<int32_t>(sizeof(ParameterChange))) return 1;
    ParameterChange change;
    std::memcpy(&change, buffer, sizeof change);
    if (change.index != -1) self->performEdit(static_cast<ParamID>(change.index), change.value);
    return 1;
}

int32_t VST3WrapperEffect::onStateLoaded(PluginInterface*, void* context, const char*, void*, int32_t,
                                         uint32_t) {
    auto* self = static_cast<VST3WrapperEffect*>(context);
    if (self == nullptr) return 0;
    self->guiDirty.store(true, std::memory_order_release);
    return 1;
}

int32_t VST3WrapperEffect::onTimeInfo(PluginInterface*, void* context, const char*, void* buffer,
                                      int32_t size, uint32_t) {
    auto* self = static_cast<VST3WrapperEffect*>(context);
    if (self == nullptr || buffer == nullptr || size < static_cast<int32_t>(sizeof(TimeInfo))) return 0;
    std::memcpy(buffer, &self->timeInfo, sizeof(TimeInfo));
    return 1;
}

}  // namespace vexo
