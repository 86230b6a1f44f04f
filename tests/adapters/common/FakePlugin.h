// A recording plug-in behind PluginInterface, configurable to take paths the limiter never takes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "vexo/PluginInterface.h"

namespace vexo::testing {

// Stands in for a real plug-in so that a test can see what a caller did to it. The settings struct
// is copied in at construction and steers the answers, while incoming calls append their arguments
// to public vectors that the test reads afterwards. Calls back to the host go through one table of
// function and context pairs, filled by setCallback and read by callCallback. Rendering depends on
// the current channel layout, which setChannelConfig can move away from the configured one. Most
// of the state is plain data without locks, so a test using several threads must order its own
// reads.
struct FakeConfig {
    SpeakerMask in = kSpeakerStereo;
    SpeakerMask out = kSpeakerStereo;
    int32_t outputBuses = 1;
    int32_t midiInputs = 0;
    int32_t sideChains = 0;
    SpeakerMask sideChainArrangement = kSpeakerMono;
    int32_t parameters = 3;
    int32_t latency = 64;
    int32_t tail = 10;
    bool acceptAnyConfig = false;  // otherwise only the configuration above
    bool reverseProcess = false;   // output is the input reversed in time, so in-place buffers corrupt it
    bool delayProcess = false;     // output is the input delayed by `latency`: a transparent plug-in
    bool requestTimeInfo = false;  // asks for time information inside process
    bool refuseState = false;      // loadState answers false
    static constexpr uint8_t kDefaultState[] = {1, 2, 3, 4, 5};
    std::vector<uint8_t> state{std::begin(kDefaultState), std::end(kDefaultState)};
};

// Keeps the channel pointers, not the samples, so a test can tell whether input and output shared
// memory. The samples behind them last only as long as the caller's buffers.
struct ProcessCall {
    int64_t samplePosition;
    int32_t frames;
    std::vector<float*> inputs;
    std::vector<float*> outputs;
};

class FakePlugin : public PluginInterface {
public:
    // The cfg members start as the configured layout and later follow setChannelConfig, while
    // config.in and config.out stay as the layout to accept. Each value starts at 0.25, the same
    // number getParameterDefault answers.
    explicit FakePlugin(const FakeConfig& config) : config(config) {
        cfgIn = config.in;
        cfgOut = config.out;
        cfgBuses = config.outputBuses;
        for (int32_t i = 0; i < config.parameters; ++i) values.push_back(0.25f);
    }
    ~FakePlugin() override { ++destroyedCount(); }

    // One counter serves all instances in the process. It comes back by reference, so a test can
    // zero it or compare the count before and after.
    static int& destroyedCount() {
        static int n = 0;
        return n;
    }

    FakeConfig config;
    SpeakerMask cfgIn, cfgOut;
    int32_t cfgBuses;
    std::vector<float> values;
    // Runs first in every setParameter, on the caller's thread: a test can hold a host's call there.
    std::function<void(int32_t index)> beforeSetParameter;
    // Holds each call with a valid index, including those that repeat the current value and so
    // send no callback.
    std::vector<std::pair<int32_t, float>> setCalls;
    std::vector<MidiEvent> midi;
    std::vector<std::vector<uint8_t>> sysex;
    std::vector<ProcessCall> processCalls;
    std::vector<std::vector<uint8_t>> loaded;
    std::vector<std::string> extensions;
    std::string hostName;
    std::vector<bool> sideChainConnected;
    std::vector<std::pair<SpeakerMask, SpeakerMask>> configsSet;
    TimeInfo lastTime{};
    // Stays -1 until process first asks for the time, which keeps "never asked" apart from an
    // answer of 0.
    int32_t lastTimeResult = -1;
    bool resumed = false, offline = false, playing = false;
    double tempo = 120.0;
    float sampleRate = 44100.0f;
    int32_t blockSize = 512;

    struct Callback {
        HostCallback fn = nullptr;
        void* context = nullptr;
    } callbacks[16];
    std::vector<int32_t> callbackOrder;

    // Editor-like actions.
    void gestureBegin(int32_t index) {
        // The record is the address of this function's own parameter, so a handler must read the
        // index during the call and not keep the pointer.
        callCallback(CALLBACK_BEGIN_EDIT, "", &index, 4, EXT_READ | EXT_NOTIFY);
    }
    void gestureEnd(int32_t index) { callCallback(CALLBACK_END_EDIT, "", &index, 4, EXT_READ | EXT_NOTIFY); }

    // Needs an instance made with new. A fake living on the stack must be left to its scope, or it
    // would be destroyed twice.
    void destroy() override { delete this; }
    void setUserData(void*) override {}
    void* getUserData() override { return nullptr; }
    int32_t getInterfaceVersion() override { return 2; }
    bool extension(const char* name, void* buffer, int32_t size, uint32_t) override {
        // A null name is logged as text because a std::string cannot be built from a null pointer.
        extensions.push_back(name != nullptr ? name : "<null>");
        if (name != nullptr && std::strcmp(name, "hoststr") == 0 && buffer != nullptr && size > 0)
            hostName.assign(static_cast<const char*>(buffer), std::strlen(static_cast<const char*>(buffer)));
        return false;
    }
    void setCallback(int32_t index, HostCallback fn, void* context) override {
        // An index outside 0 to 15 is dropped before the log, so callbackOrder lists accepted
        // registrations, repeats included.
        if (index < 0 || index >= 16) return;
        callbacks[index] = {fn, context};
        callbackOrder.push_back(index);
    }
    HostCallback getCallback(int32_t index) override {
        return index >= 0 && index < 16 ? callbacks[index].fn : nullptr;
    }
    void* getCallbackData(int32_t index) override {
        return index >= 0 && index < 16 ? callbacks[index].context : nullptr;
    }
    int32_t callCallback(int32_t index, const char* name, void* buffer, int32_t size,
                         uint32_t flags) override {
        // An empty slot answers 0, so the fake also works before any host has connected, for
        // example when setParameter reports a change.
        if (index < 0 || index >= 16 || callbacks[index].fn == nullptr) return 0;
        return callbacks[index].fn(this, callbacks[index].context, name, buffer, size, flags);
    }
    bool isSynth() override { return false; }
    bool hasMidiInput() override { return config.midiInputs > 0; }
    int32_t getMidiInputCount() override { return config.midiInputs; }
    const char* getName() override { return "Fake"; }
    int32_t getInputCount() override { return speakerCount(cfgIn); }
    // Counts the channels of all output buses together, and process expects that many output
    // pointers: two stereo buses make 4.
    int32_t getOutputCount() override { return speakerCount(cfgOut) * cfgBuses; }
    int32_t getSideChainCount() override { return config.sideChains; }
    SpeakerMask getSideChainArrangement() override { return config.sideChainArrangement; }
    void setSideChainConnected(bool connected) override { sideChainConnected.push_back(connected); }
    void setSampleRate(float hertz) override { sampleRate = hertz; }
    void setBlockSize(int32_t frames) override { blockSize = frames; }
    void setTempo(double bpm) override { tempo = bpm; }
    void setPlaying(bool p) override { playing = p; }
    void setOffline(bool o) override { offline = o; }
    float getSampleRate() override { return sampleRate; }
    int32_t getBlockSize() override { return blockSize; }
    double getTempo() override { return tempo; }
    bool isPlaying() override { return playing; }
    void reset() override {}
    bool resume() override {
        delayLines.clear();  // a resumed plug-in starts from silence, as the limiter does
        delayPosition = 0;
        return resumed = true;
    }
    bool isResumed() override { return resumed; }
    void suspend() override { resumed = false; }
    void addMidiEvents(const MidiEvent* events, int32_t count) override {
        midi.insert(midi.end(), events, events + count);
    }
    void addSysExEvent(int32_t, int32_t, const void* data, int32_t size) override {
        auto* p = static_cast<const uint8_t*>(data);
        sysex.emplace_back(p, p + size);
    }
    void process(int64_t samplePosition, float** inputs, float** outputs, int32_t, int32_t frames) override {
        // The call is recorded before any rendering, with as many pointers as the current layout
        // has channels. The caller must supply at least that many in each array.
        ProcessCall call{samplePosition, frames, {}, {}};
        for (int32_t i = 0; i < getInputCount(); ++i) call.inputs.push_back(inputs[i]);
        for (int32_t i = 0; i < getOutputCount(); ++i) call.outputs.push_back(outputs[i]);
        processCalls.push_back(call);
        // Asked before the output is written, so the handler runs in the middle of the host's
        // process call. What it fills in stays in lastTime for the test.
        if (config.requestTimeInfo)
            lastTimeResult = callCallback(CALLBACK_TIME_INFO, "", &lastTime, sizeof lastTime, EXT_WRITE);
        // The delay takes precedence: with both switches set, reverseProcess has no effect.
        if (config.delayProcess) {
            delayInto(inputs, outputs, frames);
            return;
        }
        // Output j = input j (or 0.5 when there is no such input), reversed in time when asked.
        for (int32_t j = 0; j < getOutputCount(); ++j)
            for (int32_t k = 0; k < frames; ++k) {
                // With 4 frames a b c d, separate buffers give d c b a. In place, frame 2 reads
                // position 1 after it was overwritten with c, and the result is d c c d, which
                // exposes a caller that shared the buffers.
                int32_t s = config.reverseProcess ? frames - 1 - k : k;
                outputs[j][k] = j < getInputCount() ? inputs[j][s] : 0.5f;
            }
    }
    int32_t saveState(void** out) override {
        int32_t size = static_cast<int32_t>(config.state.size());
        // A null `out` asks for the size alone and allocates nothing. Otherwise the caller owns
        // the buffer and returns it through freeBuffer.
        if (out != nullptr) {
            *out = allocateBuffer(size);
            // An empty state still yields a one-byte buffer to free, but the copy is skipped
            // because an empty vector's data pointer may be null.
            if (size > 0) std::memcpy(*out, config.state.data(), config.state.size());
        }
        return size;
    }
    void* allocateBuffer(int32_t size) override { return new uint8_t[size > 0 ? size : 1]; }
    void freeBuffer(void* buffer) override { delete[] static_cast<uint8_t*>(buffer); }
    bool loadState(const void* data, int32_t size) override {
        auto* p = static_cast<const uint8_t*>(data);
        // Recorded before the answer is chosen, so a refused state appears here too. Loading
        // leaves config.state alone, and saveState goes on returning the configured bytes.
        loaded.emplace_back(p, p + size);
        callCallback(CALLBACK_STATE_LOADED, nullptr, nullptr, 0, EXT_NOTIFY);
        return !config.refuseState;
    }
    int32_t getLatency() override { return config.latency; }
    int32_t getTail() override { return config.tail; }
    int32_t getParameterCount() override { return static_cast<int32_t>(values.size()); }
    const char* getParameterName(int32_t index) override {
        static const char* names[] = {"Alpha", "Beta", "Gamma", "Delta"};
        // Four names exist whatever the parameter count, so with 5 parameters index 4 is valid but
        // has no name.
        return index >= 0 && index < 4 ? names[index] : nullptr;
    }
    float getParameterDefault(int32_t) override { return 0.25f; }
    float getParameter(int32_t index) override {
        return index >= 0 && index < getParameterCount() ? values[static_cast<size_t>(index)] : 0.0f;
    }
    void setParameter(int32_t index, float value) override {
        if (index < 0 || index >= getParameterCount()) return;
        // Runs before the call is logged or the value stored, so a test that blocks here still
        // sees the old value. Calls with a bad index never reach it.
        if (beforeSetParameter) beforeSetParameter(index);
        setCalls.emplace_back(index, value);
        // Setting a fresh parameter to 0.25 is therefore logged in setCalls but causes no
        // callback.
        if (values[static_cast<size_t>(index)] == value) return;
        // Stored before the callback, so a handler that calls getParameter already reads the new
        // value.
        values[static_cast<size_t>(index)] = value;
        ParameterChange change{index, value};
        callCallback(CALLBACK_PARAMETER_CHANGED, nullptr, &change, sizeof change, EXT_READ | EXT_NOTIFY);
    }
    float reservedParameterQuery() override { return 0.0f; }
    void getParameterText(int32_t index, float value, char* text) override {
        // `text` must have room for 256 characters. Index 0 at 0.25 gives "Alpha=0.25".
        std::snprintf(text, 256, "%s=%.2f", getParameterName(index), static_cast<double>(value));
    }
    void getParameterEditText(int32_t index, float value, char* text) override {
        getParameterText(index, value, text);
    }
    float parseParameterText(int32_t, const char* text) override {
        char* end = nullptr;
        float v = std::strtof(text, &end);
        // Text with no leading number gives -1, and trailing text is ignored: "0.5 dB" gives 0.5.
        // The fake's own "Alpha=0.25" gives -1, since it starts with a name.
        return end == text ? -1.0f : v;
    }
    bool isChannelConfigSupported(SpeakerMask in, SpeakerMask out, int32_t buses) override {
        if (config.acceptAnyConfig) return true;
        // Compares with the configured layout, not the one set last, so the answer does not change
        // after setChannelConfig.
        return in == config.in && out == config.out && buses == config.outputBuses;
    }
    // Takes any layout without asking isChannelConfigSupported, so configsSet shows exactly what
    // the caller chose. The bus count is stored but not logged there.
    void setChannelConfig(SpeakerMask in, SpeakerMask out, int32_t buses) override {
        cfgIn = in;
        cfgOut = out;
        cfgBuses = buses;
        configsSet.emplace_back(in, out);
    }
    void getChannelConfig(int32_t* in, int32_t* out, int32_t* buses) override {
        if (in) *in = cfgIn;
        if (out) *out = cfgOut;
        if (buses) *buses = cfgBuses;
    }
    const char* getInfo(const char*) override { return nullptr; }

    // Output j = input j as it was `latency` samples earlier (silence before), kept across blocks.
    void delayInto(float** inputs, float** outputs, int32_t frames) {
        // Zero latency still gets a line of one sample, which keeps the modulo below valid, and
        // the output then takes the input directly.
        const size_t length = static_cast<size_t>(config.latency > 0 ? config.latency : 1);
        // Adds silent lines for new outputs and leaves existing ones as they are, which carries
        // the sound across blocks. Existing lines also keep their length, so the latency must not
        // change until resume clears them.
        delayLines.resize(static_cast<size_t>(getOutputCount()), std::vector<float>(length, 0.0f));
        for (int32_t k = 0; k < frames; ++k) {
            for (int32_t j = 0; j < getOutputCount(); ++j) {
                std::vector<float>& line = delayLines[static_cast<size_t>(j)];
                // Read before the output is written, so a channel processed in place still stores
                // its original input.
                const float x = j < getInputCount() ? inputs[j][k] : 0.0f;
                outputs[j][k] = config.latency > 0 ? line[delayPosition] : x;
                line[delayPosition] = x;
            }
            // Moves once per frame, after all channels, because they share the position. With
            // latency 3 it runs 0, 1, 2, 0, so the sample stored at frame 0 comes out at frame 3.
            delayPosition = (delayPosition + 1) % length;
        }
    }
    std::vector<std::vector<float>> delayLines;
    size_t delayPosition = 0;
    bool supportsMethodQuery() override { return false; }
    PluginMethod getMethod(const char*, const char*) override { return PluginMethod{}; }
};

}  // namespace vexo::testing
