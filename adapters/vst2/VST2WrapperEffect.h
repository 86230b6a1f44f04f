// The VST 2.4 face of the plug-in: one AudioEffectX that owns the plug-in and translates the
// host's opcodes, parameters, chunks, arrangements and audio.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "common/ChannelRouter.h"
#include "common/EchoGuard.h"
#include "common/HostEvents.h"
#include "common/LatencyWatcher.h"
#include "vexo/PluginInterface.h"
#include "vst2/AudioEffectX.h"

namespace vexo::vst2 {

// Speaker-arrangement conversions between VST 2.4 arrangement types and the plug-in's masks.
// Types without a table entry (user-defined, the stereo variants) become mono or stereo by the
// parity of the record's channel count; masks without one become the mono or stereo type by
// the parity of their channel count.
SpeakerMask toToolkitLayoutFromVst2(const VstSpeakerArrangement& arrangement);
VstInt32 toVst2ArrangementType(SpeakerMask mask);

// The masks tried for a channel count when the input and output counts are determined.
struct LayoutList {
    const SpeakerMask* masks;
    int32_t count;
};
LayoutList candidateLayouts(int32_t channels);

// The id derived from the plug-in's name when the description and the plug-in name none.
VstInt32 fallbackUniqueId(const char* name);

// The deprecated effIdle opcode; hosts such as REAPER poll it from their main thread.
constexpr VstInt32 kEffIdle = 53;

class VST2WrapperEffect;

// Makes the editor of a new effect (the effect owns it from then on), or null for none. Passed
// in, so that the audio side links no editor: the module hands in makeVst2Editor
// (VST2EditorSeam.h).
using EditorFactory = AEffEditor* (*)(VST2WrapperEffect& effect);

class VST2WrapperEffect : public AudioEffectX, private adapters::HostEvents {
public:
    // Owns `plugin` (not null) once constructed; when construction throws, the caller keeps it.
    // Without an editor factory the effect has no editor (no effFlagsHasEditor).
    VST2WrapperEffect(audioMasterCallback audioMaster, PluginInterface* plugin,
                      EditorFactory makeEditor = nullptr);
    ~VST2WrapperEffect() override;

    // Routes the host's idle calls to the latency poll before the base handles them.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // ---- lifecycle and audio (VST2Processing.cpp) ----
    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    VstInt32 processEvents(VstEvents* events) override;

    // ---- parameters, programs and state ----
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    VstInt32 getProgram() override { return 0; }
    void setProgram(VstInt32) override {}
    void setProgramName(const char*) override {}
    void getProgramName(char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    bool canParameterBeAutomated(VstInt32) override { return true; }
    bool string2parameter(VstInt32 index, const char* text) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;

    // ---- pins and arrangements (VST2Arrangements.cpp) ----
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) override;

    // ---- processing brackets, names and capabilities ----
    VstInt32 startProcess() override { return 0; }
    VstInt32 stopProcess() override { return 0; }
    VstInt32 getGetTailSize() override;
    bool getEffectName(char* text) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstIntPtr canDo(const char* text) override;
    VstInt32 getPlugCategory() override;

    // ---- for the editor view and tests ----
    PluginInterface* getPlugin() const { return plugin; }
    // Set by the parameter-changed and state-loaded callbacks on any thread; the editor's
    // timer reads and clears it on the main thread.
    std::atomic<bool>& guiDirtyFlag() { return guiDirty; }
    bool usesLatencyTimer() const { return latency.polledByTimer(); }
    // Reads the latency; tells the host (initial delay, then ioChanged) when it changed.
    void checkLatencyChange();
    // One tick of the 0.1 s latency poll, for hosts that get the timer.
    void latencyTimerTick();

private:
    // adapters::HostEvents: the plug-in's edits and loads reach the host as automation and edit
    // gestures, and mark the editor for refresh.
    void parameterChanged(int32_t index, float value) override;
    void editBegan(int32_t index) override;
    void editEnded(int32_t index) override;
    void stateLoaded() override;

    void chooseUniqueId();
    void countChannels();
    void allocateArrangements();
    void readHostName();
    bool validParameter(VstInt32 index) const { return index >= 0 && index < parameterCount; }
    // Offline for the user, prefetch and offline process levels.
    bool offlineLevel();
    // Main thread: scratch for blocks of `frames` (no allocation on the audio thread after it).
    void prepareBuffers(VstInt32 frames);
    bool pinProperties(VstInt32 index, VstPinProperties* properties, bool input);
    bool adoptArrangement(SpeakerMask in, SpeakerMask out, int32_t buses, const VstSpeakerArrangement* input,
                          const VstSpeakerArrangement* output);
    void fillUntakenOutputs(float** outputs, VstInt32 frames);
    // adapters::HostEvents: the plug-in's time request, answered from the host's VstTimeInfo.
    bool timeRequested(TimeInfo& info) override;

    PluginInterface* plugin;
    int32_t parameterCount;
    std::atomic<bool> guiDirty{false};
    // Above 0 on a thread while it hands a host value to the plug-in: that change is not automated.
    adapters::EchoDepth hostSetDepth;
    adapters::LatencyWatcher latency;
    adapters::ChannelRouter router;
    std::vector<std::vector<float>> accumulateBuffers;
    float* accumulatePointers[adapters::ChannelRouter::kMaxChannels] = {};
    std::vector<unsigned char> chunkBuffer;
    // The latency timer, polled from the host's idle calls: the steady clock's time of the last
    // tick. Atomic, as a host may send effIdle and effEditIdle from different threads.
    std::atomic<std::chrono::steady_clock::rep> lastLatencyTick{0};
    VstSpeakerArrangement* inputArrangement = nullptr;
    VstSpeakerArrangement* outputArrangement = nullptr;
};

}  // namespace vexo::vst2
