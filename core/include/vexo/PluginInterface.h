// The format-neutral plug-in contract that adapters, the editor and the exported factory use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexo {

class PluginInterface;

// Host callback: (plug-in, registration context, name, buffer, size, flags) -> non-zero when handled.
using HostCallback = int32_t (*)(PluginInterface* plugin, void* context, const char* name, void* buffer,
                                 int32_t size, uint32_t flags);

// Host-callback indices in use (all in the first bank).
enum : int32_t {
    CALLBACK_PARAMETER_CHANGED = 1,
    CALLBACK_STATE_LOADED = 2,
    CALLBACK_PLUGIN_DESTROYED = 4,
    CALLBACK_BEGIN_EDIT = 5,
    CALLBACK_END_EDIT = 6,
    CALLBACK_TIME_INFO = 8,
};

// Two banks of 16 callbacks each: indices 0..15 and 10000..10015.
constexpr int32_t kCallbackBankSize = 16;
constexpr int32_t kSecondCallbackBankStart = 10000;

// Flag bits shared by extension calls and host callbacks.
enum : uint32_t {
    EXT_READ = 1,
    EXT_WRITE = 2,
    EXT_NOTIFY = 4,
    EXT_LOCK_PROCESS = 8,
    EXT_LOCK_LOAD = 0x10,
    EXT_HANDLE = 0x40,
};

// Payload of CALLBACK_PARAMETER_CHANGED.
struct ParameterChange {
    int32_t index;
    float value;
};
static_assert(sizeof(ParameterChange) == 8);

// Host transport and musical position; layout and flags match VST3's ProcessContext.
struct TimeInfo {
    uint32_t state;
    uint32_t reserved0;
    double sampleRate;
    int64_t projectTimeSamples;
    int64_t systemTime;
    int64_t continuousTimeSamples;
    double projectTimeMusic;
    double barPositionMusic;
    double cycleStartMusic;
    double cycleEndMusic;
    double tempo;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    uint8_t chordKeyNote;
    uint8_t chordRootNote;
    int16_t chordMask;
    int32_t smpteOffsetSubframes;
    uint32_t frameRateFramesPerSecond;
    uint32_t frameRateFlags;
    int32_t samplesToNextClock;
    uint8_t padding[4];
};
static_assert(sizeof(TimeInfo) == 112);
static_assert(offsetof(TimeInfo, tempo) == 72);
static_assert(offsetof(TimeInfo, smpteOffsetSubframes) == 92);
static_assert(offsetof(TimeInfo, samplesToNextClock) == 104);

// TimeInfo::state bits.
enum : uint32_t {
    TIME_PLAYING = 2,
    TIME_CYCLE_ACTIVE = 4,
    TIME_RECORDING = 8,
    TIME_SYSTEM_TIME_VALID = 0x100,
    TIME_PROJECT_TIME_MUSIC_VALID = 0x200,
    TIME_TEMPO_VALID = 0x400,
    TIME_BAR_POSITION_VALID = 0x800,
    TIME_CYCLE_VALID = 0x1000,
    TIME_TIME_SIG_VALID = 0x2000,
    TIME_SMPTE_VALID = 0x4000,
    TIME_CLOCK_VALID = 0x8000,
    TIME_CONT_TIME_VALID = 0x20000,
    TIME_CHORD_VALID = 0x40000,
};
// TimeInfo::frameRateFlags bits.
enum : uint32_t { FRAME_RATE_PULL_DOWN = 1, FRAME_RATE_DROP = 2 };

// One short MIDI message: status, data 1, data 2, then zeros.
struct MidiEvent {
    int32_t sampleOffset;
    int32_t port;
    uint8_t data[16];
};
static_assert(sizeof(MidiEvent) == 24);
constexpr int32_t kMaxMidiEvents = 2048;

// Channel set: VST3 speaker bits 0..18, then VST3 bits 20..27 moved down one; no mono bit.
using SpeakerMask = int32_t;
constexpr SpeakerMask kSpeakerMono = 4;    // centre alone
constexpr SpeakerMask kSpeakerStereo = 3;  // left and right

// Number of set bits of a mask, i.e. its channel count.
inline int32_t speakerCount(SpeakerMask mask) { return __builtin_popcount(static_cast<uint32_t>(mask)); }

// Result of getMethod: a member function of the plug-in taking the script VM, then seven zero bytes.
struct PluginMethod {
    void (PluginInterface::*method)(void*);
    uint8_t reserved[7];

    bool empty() const { return method == nullptr; }
};

// The plug-in contract. The order of the virtual operations is fixed: the object leaves the
// bundle through createToolkitPlugin, so outside loaders rely on it.
class PluginInterface {
public:
    virtual ~PluginInterface() {}

    virtual void destroy() = 0;
    virtual void setUserData(void* data) = 0;
    virtual void* getUserData() = 0;
    virtual int32_t getInterfaceVersion() = 0;
    virtual bool extension(const char* name, void* buffer, int32_t size, uint32_t flags) = 0;
    virtual void setCallback(int32_t index, HostCallback fn, void* context) = 0;
    virtual HostCallback getCallback(int32_t index) = 0;
    virtual void* getCallbackData(int32_t index) = 0;
    virtual int32_t callCallback(int32_t index, const char* name, void* buffer, int32_t size,
                                 uint32_t flags) = 0;
    virtual bool isSynth() = 0;
    virtual bool hasMidiInput() = 0;
    virtual int32_t getMidiInputCount() = 0;
    virtual const char* getName() = 0;
    virtual int32_t getInputCount() = 0;
    virtual int32_t getOutputCount() = 0;
    virtual int32_t getSideChainCount() = 0;
    virtual SpeakerMask getSideChainArrangement() = 0;
    virtual void setSideChainConnected(bool connected) = 0;
    virtual void setSampleRate(float hertz) = 0;
    virtual void setBlockSize(int32_t frames) = 0;
    virtual void setTempo(double bpm) = 0;
    virtual void setPlaying(bool playing) = 0;
    virtual void setOffline(bool offline) = 0;
    virtual float getSampleRate() = 0;
    virtual int32_t getBlockSize() = 0;
    virtual double getTempo() = 0;
    virtual bool isPlaying() = 0;
    virtual void reset() = 0;
    virtual bool resume() = 0;
    virtual bool isResumed() = 0;
    virtual void suspend() = 0;
    virtual void addMidiEvents(const MidiEvent* events, int32_t count) = 0;
    virtual void addSysExEvent(int32_t sampleOffset, int32_t port, const void* data, int32_t size) = 0;
    virtual void process(int64_t samplePosition, float** inputs, float** outputs, int32_t stride,
                         int32_t frames) = 0;
    virtual int32_t saveState(void** out) = 0;
    virtual void* allocateBuffer(int32_t size) = 0;
    virtual void freeBuffer(void* buffer) = 0;
    virtual bool loadState(const void* data, int32_t size) = 0;
    virtual int32_t getLatency() = 0;
    virtual int32_t getTail() = 0;
    virtual int32_t getParameterCount() = 0;
    virtual const char* getParameterName(int32_t index) = 0;
    virtual float getParameterDefault(int32_t index) = 0;
    virtual float getParameter(int32_t index) = 0;
    virtual void setParameter(int32_t index, float normalised) = 0;
    virtual float reservedParameterQuery() = 0;
    virtual void getParameterText(int32_t index, float normalised, char* text) = 0;
    virtual void getParameterEditText(int32_t index, float normalised, char* text) = 0;
    virtual float parseParameterText(int32_t index, const char* text) = 0;
    virtual bool isChannelConfigSupported(SpeakerMask in, SpeakerMask out, int32_t outputBuses) = 0;
    virtual void setChannelConfig(SpeakerMask in, SpeakerMask out, int32_t outputBuses) = 0;
    virtual void getChannelConfig(int32_t* in, int32_t* out, int32_t* outputBuses) = 0;
    virtual const char* getInfo(const char* key) = 0;
    virtual bool supportsMethodQuery() = 0;
    virtual PluginMethod getMethod(const char* name, const char* typeName) = 0;
};

// Adds what the editor and the views need: parameter lock, id lookup and the changed queue.
class PluginInterfaceExt : public PluginInterface {
public:
    ~PluginInterfaceExt() override {}

    virtual int32_t findParameterByValuePointer(const float* variable) = 0;
    virtual const char* getParameterId(int32_t index) = 0;
    virtual int32_t findParameterById(const char* id) = 0;
    virtual void lockParameters(bool lock) = 0;
    virtual void clearChangedParameters() = 0;
    virtual int32_t getChangedParameterCount() = 0;
    virtual const int32_t* getChangedParameters() = 0;
};

// Makes a new plug-in object (the limiter); the only place one is made. Throws on allocation failure.
PluginInterface* createPluginInstance();

// Destroys a plug-in through its own destroy operation; nothing for null.
inline void destroyPlugin(PluginInterface* plugin) {
    if (plugin) plugin->destroy();
}

// Interface version returned by getInterfaceVersion.
constexpr int32_t kPluginInterfaceVersion = 2;

}  // namespace vexo

// The bundle's export for outside loaders: a new, independent plug-in, or null when creation failed.
extern "C" __attribute__((visibility("default"))) vexo::PluginInterface* createToolkitPlugin();
