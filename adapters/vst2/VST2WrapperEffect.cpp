// VST2 effect side of the adapter: construction, host callbacks, parameters, programs, chunks,
// names and capabilities.
#include "VST2WrapperEffect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/EchoGuard.h"
#include "common/HostParameters.h"
#include "vexo/ProductIdentity.h"
#include "vst2/AEffEditor.h"
#include "vst2/Strings.h"

namespace vexo::vst2 {

using adapters::EchoGuard;

namespace {

// What getParameterText and the "vendor" extension may write, terminator included.
constexpr std::size_t kTextSize = 256;
// Hosts show 12 characters of a parameter name, not the format's 8.
constexpr std::size_t kParameterNameChars = 12;
constexpr std::size_t kParameterDisplayChars = 8;
constexpr std::size_t kHostNameChars = 127;
constexpr char kDefaultProgramName[] = "Default";
// Answered when the plug-in names no vendor of its own.
constexpr char kFallbackVendor[] = "Tarvik Tech";

}  // namespace

VstInt32 fallbackUniqueId(const char* name) {
    // FNV-1a over the name's bytes: the same name always folds to the same id.
    std::uint32_t hash = 2166136261u;
    for (const char* c = name != nullptr ? name : ""; *c != 0; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    const VstInt32 id = static_cast<VstInt32>(hash) ^ vstFourCC('t', 'r', 'v', 'k');
    // Hosts refuse an id of 0.
    return id != 0 ? id : vstFourCC('t', 'r', 'v', 'k');
}

VST2WrapperEffect::VST2WrapperEffect(audioMasterCallback audioMaster, PluginInterface* plugin,
                                     EditorFactory makeEditor)
    : AudioEffectX(audioMaster, 1, plugin->getParameterCount()),
      plugin(plugin),
      parameterCount(std::max(plugin->getParameterCount(), 0)) {
    try {
        if (makeEditor != nullptr) setEditor(makeEditor(*this));
        adapters::connectHostEvents(*plugin, *this);
        chooseUniqueId();
        if (plugin->hasMidiInput()) wantEvents(1);
        countChannels();
        allocateArrangements();

        canProcessReplacing(true);
        canDoubleReplacing(false);
        hasVu(false);
        hasClip(false);
        isSynth(plugin->isSynth());
        noTail(false);
        // Not through the watcher: the first check then reports any latency other than 0.
        setInitialDelay(plugin->getLatency());
        programsAreChunks(true);

        readHostName();
        // Scratch for the base's default block size, so a first block before any set-up call
        // allocates nothing either.
        prepareBuffers(getBlockSize());
    } catch (...) {
        // Ownership of the plug-in passes only with a finished construction: the caller, which
        // also has to cope with the allocation of this object failing, destroys it.
        setEditor(nullptr);
        deallocateArrangement(&inputArrangement);
        deallocateArrangement(&outputArrangement);
        throw;
    }
}

VST2WrapperEffect::~VST2WrapperEffect() {
    // The editor works on this object: it goes first, and the base then owns nothing more.
    setEditor(nullptr);
    deallocateArrangement(&inputArrangement);
    deallocateArrangement(&outputArrangement);
    if (plugin != nullptr) plugin->destroy();
}

VstIntPtr VST2WrapperEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                        float opt) {
    if (opcode == kEffIdle || opcode == effEditIdle) latencyTimerTick();
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

// ---- construction steps ------------------------------------------------------------------

void VST2WrapperEffect::chooseUniqueId() {
    const char* vstid = plugin->getInfo("vstid");
    if (vstid != nullptr && std::strlen(vstid) >= 4) {
        setUniqueID(vstFourCC(vstid[0], vstid[1], vstid[2], vstid[3]));
        return;
    }
    VstInt32 id = 0;
    if (plugin->extension("vstuid", &id, sizeof id, EXT_WRITE)) {
        setUniqueID(id);
        return;
    }
    setUniqueID(fallbackUniqueId(plugin->getName()));
}

// The largest input and output channel counts of any configuration the plug-in accepts: every
// candidate input layout against every candidate output layout and bus count.
void VST2WrapperEffect::countChannels() {
    if (plugin->isSynth()) {
        setNumInputs(std::max(plugin->getInputCount(), 0));
        setNumOutputs(std::max(plugin->getOutputCount(), 0));
        return;
    }
    constexpr int32_t kMaxLayoutChannels = 12;
    const int32_t maxChannels = adapters::ChannelRouter::kMaxChannels;
    int32_t maxIn = 0, maxOut = 0;
    for (int32_t inCount = kMaxLayoutChannels; inCount >= 0; --inCount) {
        const LayoutList ins = candidateLayouts(inCount);
        for (int32_t i = 0; i < ins.count; ++i)
            for (int32_t c = kMaxLayoutChannels; c >= 0; --c) {
                const LayoutList outs = candidateLayouts(c);
                for (int32_t o = 0; o < outs.count; ++o)
                    for (int32_t b = c > 0 ? maxChannels / c : 0; b >= 0; --b)
                        if (plugin->isChannelConfigSupported(ins.masks[i], outs.masks[o], b)) {
                            maxIn = std::max(maxIn, inCount);
                            maxOut = std::max(maxOut, b * c);
                            break;
                        }
            }
    }
    setNumInputs(maxIn);
    setNumOutputs(maxOut);
}

void VST2WrapperEffect::allocateArrangements() {
    SpeakerMask in = 0, out = 0;
    plugin->getChannelConfig(&in, &out, nullptr);
    if (!allocateArrangement(&inputArrangement, speakerCount(in)) ||
        !allocateArrangement(&outputArrangement, speakerCount(out)))
        throw std::bad_alloc();
    inputArrangement->type = toVst2ArrangementType(in);
    outputArrangement->type = toVst2ArrangementType(out);
}

void VST2WrapperEffect::readHostName() {
    char vendor[kVstTextScratchBytes] = {}, product[kVstTextScratchBytes] = {};
    getHostVendorString(vendor);
    getHostProductString(product);
    std::string name = std::string(vendor) + " " + product;
    if (name.size() > kHostNameChars) name.resize(kHostNameChars);
    plugin->extension("hoststr", name.data(), static_cast<int32_t>(name.size() + 1), EXT_READ);
    latency.setHost(name.c_str());
    // The timer's first tick comes 0.1 s after construction.
    lastLatencyTick.store(std::chrono::steady_clock::now().time_since_epoch().count());
}

// ---- latency -------------------------------------------------------------------------------

void VST2WrapperEffect::checkLatencyChange() {
    if (!latency.changed(*plugin)) return;
    setInitialDelay(latency.reported());
    ioChanged();
}

// A Linux VST2 host lends no run loop; its idle calls come on its main (or editor) thread
// several times a second, which is what the 0.1 s timer needs.
void VST2WrapperEffect::latencyTimerTick() {
    if (!latency.polledByTimer()) return;
    using Clock = std::chrono::steady_clock;
    const Clock::rep now = Clock::now().time_since_epoch().count();
    const Clock::rep interval = Clock::duration(std::chrono::milliseconds(adapters::kLatencyTimerMs)).count();
    Clock::rep last = lastLatencyTick.load();
    // One tick per interval even when two idle calls meet: only the one that moves the time on runs it.
    if (now - last < interval || !lastLatencyTick.compare_exchange_strong(last, now)) return;
    checkLatencyChange();
}

// ---- host callbacks --------------------------------------------------------------------------

void VST2WrapperEffect::parameterChanged(int32_t index, float value) {
    guiDirty.store(true, std::memory_order_relaxed);
    // A change the host just made through setParameter on this thread is not sent back to it.
    if (getHostCallback() == nullptr || hostSetDepth.active() || index == -1) return;
    automate(index, value);
}

void VST2WrapperEffect::editBegan(int32_t index) { beginEdit(index); }
void VST2WrapperEffect::editEnded(int32_t index) { endEdit(index); }
void VST2WrapperEffect::stateLoaded() { guiDirty.store(true, std::memory_order_relaxed); }

// ---- parameters and programs -------------------------------------------------------------------

void VST2WrapperEffect::setParameter(VstInt32 index, float value) {
    float normalized = 0.0f;
    if (!validParameter(index) || !adapters::normalizedFromHost(value, &normalized)) return;
    EchoGuard guard(hostSetDepth);
    plugin->setParameter(index, normalized);
}

float VST2WrapperEffect::getParameter(VstInt32 index) {
    return validParameter(index) ? plugin->getParameter(index) : 0.0f;
}

void VST2WrapperEffect::getParameterName(VstInt32 index, char* text) {
    vstCopyString(text, validParameter(index) ? plugin->getParameterName(index) : nullptr,
                  kParameterNameChars);
}

void VST2WrapperEffect::getParameterDisplay(VstInt32 index, char* text) {
    char display[kTextSize] = {};
    if (validParameter(index)) plugin->getParameterText(index, plugin->getParameter(index), display);
    display[kTextSize - 1] = 0;
    vstCopyString(text, display, kParameterDisplayChars);
}

bool VST2WrapperEffect::string2parameter(VstInt32 index, const char* text) {
    if (!validParameter(index)) return false;
    if (text == nullptr) return true;  // the host asks whether texts are accepted
    const float value = plugin->parseParameterText(index, text);
    if (value < 0.0f) return false;
    setParameter(index, value);
    return true;
}

void VST2WrapperEffect::getProgramName(char* text) {
    vstCopyString(text, kDefaultProgramName, kVstMaxProgNameLen);
}

bool VST2WrapperEffect::getProgramNameIndexed(VstInt32, VstInt32, char* text) {
    vstCopyString(text, kDefaultProgramName, kVstMaxProgNameLen);
    return true;
}

// ---- chunks --------------------------------------------------------------------------------------

// Banks and presets are the same bare plug-in chunk. The copy stays valid until the next chunk
// call; four zero bytes follow it, so even an empty state hands out a real buffer.
VstInt32 VST2WrapperEffect::getChunk(void** data, bool) {
    void* state = nullptr;
    const int32_t size = std::max(plugin->saveState(&state), 0);
    try {
        std::vector<unsigned char> copy(static_cast<std::size_t>(size) + 4, 0);
        if (size > 0 && state != nullptr) std::memcpy(copy.data(), state, static_cast<std::size_t>(size));
        chunkBuffer.swap(copy);
    } catch (...) {
        plugin->freeBuffer(state);
        throw;
    }
    plugin->freeBuffer(state);
    *data = chunkBuffer.data();
    return size;
}

// A host may pass back the very buffer getChunk handed out: it is released only after the load.
// The values the load restores are the host's own, so they are not automated back to it (a
// project load would pass for edits: undo steps, automation written in write or latch mode).
VstInt32 VST2WrapperEffect::setChunk(void* data, VstInt32 byteSize, bool) {
    std::vector<unsigned char> previous;
    previous.swap(chunkBuffer);
    if (byteSize > 0 && data != nullptr) {
        EchoGuard guard(hostSetDepth);
        plugin->loadState(data, byteSize);
    }
    return 0;
}

// ---- names and capabilities -----------------------------------------------------------------------

VstInt32 VST2WrapperEffect::getGetTailSize() { return plugin->getLatency() + plugin->getTail(); }

bool VST2WrapperEffect::getEffectName(char* text) {
    vstCopyString(text, plugin->getName(), kVstMaxEffectNameLen);
    return true;
}

bool VST2WrapperEffect::getProductString(char* text) {
    vstCopyString(text, plugin->getName(), kVstMaxProductStrLen);
    return true;
}

bool VST2WrapperEffect::getVendorString(char* text) {
    char vendor[kTextSize] = {};
    const bool named = plugin->extension("vendor", vendor, sizeof vendor, EXT_WRITE);
    vendor[kTextSize - 1] = 0;
    vstCopyString(text, named ? vendor : kFallbackVendor, kVstMaxVendorStrLen);
    return true;
}

VstInt32 VST2WrapperEffect::getVendorVersion() { return kVersionNumber; }

VstInt32 VST2WrapperEffect::getPlugCategory() { return kVst2Category; }

VstIntPtr VST2WrapperEffect::canDo(const char* text) {
    if (text == nullptr) return 0;
    const std::string_view what(text);
    if (what == "receiveVstEvents" || what == "receiveVstMidiEvent" || what == "receiveVstMidiEvents")
        return plugin->hasMidiInput() ? 1 : -1;
    if (what == "sendVstEvents" || what == "sendVstMidiEvent" || what == "sendVstMidiEvents") return -1;
    if (what == "receiveVstTimeInfo" || what == "conformsToWindowRules") return 1;
    return 0;
}

}  // namespace vexo::vst2
