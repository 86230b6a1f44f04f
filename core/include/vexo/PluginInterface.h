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

// Room that getParameterText and getParameterEditText may fill, the NUL included: callers give at
// least this many bytes (most give 256; the texts themselves stay under 20 characters).
constexpr int32_t kParameterTextSize = 64;

// The plug-in contract. The order of the virtual operations is fixed: the object leaves the
// bundle through createToolkitPlugin, so outside loaders rely on it.
//
// Each operation says which thread calls it: "main" is the host's main thread, where the editor
// runs too; "audio" is the host's audio thread; "any" means either, and such operations take no
// lock. Strings the plug-in returns belong to it and live as long as it does. A parameter index
// counts from 0; values at the contract are normalised to 0..1.
class PluginInterface {
public:
    virtual ~PluginInterface() {}

    // Lifecycle and owner data (main).
    virtual void destroy() = 0;                 // deletes the plug-in; the only way to end one
    virtual void setUserData(void* data) = 0;   // stores an opaque pointer for the owner
    virtual void* getUserData() = 0;            // returns it
    virtual int32_t getInterfaceVersion() = 0;  // kPluginInterfaceVersion
    // Named request (see the EXT_ flags for the buffer's direction and the locks taken); true
    // when handled. This plug-in answers "vstuid" (an int32 out, 4 bytes) and "vendor" (a
    // NUL-terminated text out; callers give 256 bytes). Main.
    virtual bool extension(const char* name, void* buffer, int32_t size, uint32_t flags) = 0;
    // Host callbacks (main; callCallback also from whichever thread fires the event).
    // Registers fn and its context for an index of 0..15 or 10000..10015; others are ignored.
    virtual void setCallback(int32_t index, HostCallback fn, void* context) = 0;
    virtual HostCallback getCallback(int32_t index) = 0;  // null outside the two banks
    virtual void* getCallbackData(int32_t index) = 0;     // the context given with it
    // Calls the registered callback without holding a plug-in lock; 0 when none is registered.
    virtual int32_t callCallback(int32_t index, const char* name, void* buffer, int32_t size,
                                 uint32_t flags) = 0;
    // Description (main): read from the description table once and cached.
    virtual bool isSynth() = 0;                         // key "synth"
    virtual bool hasMidiInput() = 0;                    // getMidiInputCount() > 0
    virtual int32_t getMidiInputCount() = 0;            // key "midi"
    virtual const char* getName() = 0;                  // display name, key "name"
    virtual int32_t getInputCount() = 0;                // input channels of the current configuration
    virtual int32_t getOutputCount() = 0;               // output channels of the current configuration
    virtual int32_t getSideChainCount() = 0;            // side-chain input buses (0 here)
    virtual SpeakerMask getSideChainArrangement() = 0;  // arrangement of each side-chain bus
    // Host state. Setters of rate and block size suspend and resume a resumed plug-in around the
    // change (main); tempo, transport, offline and side-chain flags are pushed before each block
    // (audio, no lock).
    virtual void setSideChainConnected(bool connected) = 0;  // side-chain audio in the coming blocks
    virtual void setSampleRate(float hertz) = 0;             // NaN or the current rate changes nothing
    virtual void setBlockSize(int32_t frames) = 0;           // the largest frame count of a process call
    virtual void setTempo(double bpm) = 0;                   // NaN is ignored
    virtual void setPlaying(bool playing) = 0;               // transport running
    virtual void setOffline(bool offline) = 0;               // offline rendering
    virtual float getSampleRate() = 0;                       // 44100 until set
    virtual int32_t getBlockSize() = 0;                      // 512 until set
    virtual double getTempo() = 0;                           // 120 until set
    virtual bool isPlaying() = 0;
    // Processing state (main; the VST2 adapter also resumes from the audio thread).
    virtual void reset() = 0;      // clears the DSP state under the process lock
    virtual bool resume() = 0;     // clears the DSP state and starts processing; true
    virtual bool isResumed() = 0;  // any
    virtual void suspend() = 0;    // stops processing; blocks pass through dry until resumed
    // MIDI for the next block (audio): at most kMaxMidiEvents are queued, the rest dropped; a
    // plug-in without MIDI input queues nothing. System-exclusive data is ignored.
    virtual void addMidiEvents(const MidiEvent* events, int32_t count) = 0;
    virtual void addSysExEvent(int32_t sampleOffset, int32_t port, const void* data, int32_t size) = 0;
    // Processes frames samples of each channel: inputs[getInputCount()] and
    // outputs[getOutputCount()], consecutive samples stride floats apart (adapters pass 1); a
    // null channel reads as silence and is not written; outputs may be the inputs. Sample
    // position -1 when the host gives none. Not resumed, the block is copied through dry and
    // undelayed; during a state load it is processed on the values from before the load.
    // Audio; allocates nothing.
    virtual void process(int64_t samplePosition, float** inputs, float** outputs, int32_t stride,
                         int32_t frames) = 0;
    // State chunk (main). saveState stores a buffer from allocateBuffer in *out and returns its
    // size; with a null out it returns the size only. The caller frees it with freeBuffer.
    virtual int32_t saveState(void** out) = 0;
    virtual void* allocateBuffer(int32_t size) = 0;  // size bytes from the plug-in's allocator
    virtual void freeBuffer(void* buffer) = 0;       // gives one back; null does nothing
    // Sets every parameter the chunk holds (firing CALLBACK_PARAMETER_CHANGED for each change),
    // then fires CALLBACK_STATE_LOADED; false when the chunk is refused. Reads at most size bytes.
    virtual bool loadState(const void* data, int32_t size) = 0;
    virtual int32_t getLatency() = 0;  // in samples, key "latency"; audio and main
    virtual int32_t getTail() = 0;     // in samples, key "tail"
    // Parameters. Getters and setParameter take no lock and run on any thread (the VST3 adapter
    // sets from the audio thread); a bad index gives 0, null or -1.
    virtual int32_t getParameterCount() = 0;                  // at most 32
    virtual const char* getParameterName(int32_t index) = 0;  // display name
    virtual float getParameterDefault(int32_t index) = 0;     // normalised default
    virtual float getParameter(int32_t index) = 0;            // normalised value
    // Stores the value unclamped (NaN, infinities and the current value change nothing), fires
    // CALLBACK_PARAMETER_CHANGED and queues the index as changed; the DSP sees it at the next block.
    virtual void setParameter(int32_t index, float normalised) = 0;
    virtual float reservedParameterQuery() = 0;  // always 0; kept for the order
    // Display text of a normalised value, with its unit / without it for editing, into a buffer
    // of at least kParameterTextSize bytes; empty for a bad index. Main.
    virtual void getParameterText(int32_t index, float normalised, char* text) = 0;
    virtual void getParameterEditText(int32_t index, float normalised, char* text) = 0;
    // Normalised value of a text in the parameter's own units, or -1 when it does not parse. Main.
    virtual float parseParameterText(int32_t index, const char* text) = 0;
    // Channel configuration (main): one input bus, outputs of outputBuses buses of mask out.
    virtual bool isChannelConfigSupported(SpeakerMask in, SpeakerMask out, int32_t outputBuses) = 0;
    // Applies a supported configuration, suspending and resuming a resumed plug-in around it.
    virtual void setChannelConfig(SpeakerMask in, SpeakerMask out, int32_t outputBuses) = 0;
    virtual void getChannelConfig(int32_t* in, int32_t* out, int32_t* outputBuses) = 0;  // null parts skipped
    virtual const char* getInfo(const char* key) = 0;  // a description value, null when absent
    // Named methods for the editor (main). getMethod finds a method by name and by the caller's
    // mangled member-function type name (see methodTypeNameMatches); empty when there is none.
    virtual bool supportsMethodQuery() = 0;
    virtual PluginMethod getMethod(const char* name, const char* typeName) = 0;
};

// Adds what the editor and the views need: parameter lock, id lookup and the changed queue.
class PluginInterfaceExt : public PluginInterface {
public:
    ~PluginInterfaceExt() override {}

    // Lowest index of a parameter bound to that DSP variable, or -1.
    virtual int32_t findParameterByValuePointer(const float* variable) = 0;
    virtual const char* getParameterId(int32_t index) = 0;  // "" without one, null for a bad index
    virtual int32_t findParameterById(const char* id) = 0;  // lowest index with that id, or -1
    // true locks the parameter lock, false releases it; the editor holds it around every script
    // call (main). Recursive.
    virtual void lockParameters(bool lock) = 0;
    // The changed-parameter queue: filled by setParameter on any thread, read and cleared by the
    // views' timer (main) after they refreshed the editor. Each index is queued at most once.
    virtual void clearChangedParameters() = 0;
    virtual int32_t getChangedParameterCount() = 0;     // at most getParameterCount()
    virtual const int32_t* getChangedParameters() = 0;  // that many indices, oldest first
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
