// Toolkit base of every plug-in: defaults for the contract plus the operations the core uses inside.
#pragma once

#include <atomic>
#include <cstdint>

#include "vexo/ParameterKinds.h"
#include "vexo/PluginInterface.h"

namespace vexo {

// State chunk record types (top 8 bits of a record header).
enum : uint32_t {
    CHUNK_END = 0x80,
    CHUNK_PARAM = 0x81,
    CHUNK_DATA = 0x82,
};
constexpr uint32_t kChunkEndWord = 0x80000000u;

constexpr int32_t kMaxParameters = 32;
constexpr int32_t kChangedQueueSize = 64;

// One registered parameter. Value fields are atomic: setParameter runs on any thread.
struct ParameterRecord {
    const char* id = "";
    const char* name = "";
    int32_t idLength = 0;
    std::atomic<uint8_t> pending{0};
    std::atomic<float> value{0.0f};       // normalised
    std::atomic<float> plainValue{0.0f};  // cached conversion of value
    float defaultPlain = 0.0f;
    float* variable = nullptr;
    int32_t* counter = nullptr;
    float min = 0.0f, max = 1.0f, shape = 1.0f;
    float reserved = 0.0f;
    ParameterKind kind = linearParameterKind;
    ParameterConversion toPlain = linearToPlain;
    ParameterConversion toNorm = linearToNorm;
    float* plainOut = nullptr;
};

// Empty mix-in of the toolkit base.
class PluginUtility {};

class AudioPluginBase : public PluginInterfaceExt, public PluginUtility {
public:
    ~AudioPluginBase() override {}

    // Operations added by the toolkit base, in their fixed order; used only inside the core.
    // Threads as in PluginInterface.
    virtual void init() {}           // the DSP class's set-up, run once by the constructor (main)
    virtual void reservedHookA() {}  // does nothing; kept for the order
    virtual int64_t getSamplePosition() { return samplePosition_; }  // running position (audio)
    virtual bool isSideChainConnected() { return sideChainConnected_ != 0; }
    // Copies pending parameter values into the DSP variables; under the process lock, at the
    // start of every block and around lifecycle and state operations.
    virtual void applyParameterChanges() {}
    // State chunk writers: with a null out each returns the bytes it would write.
    virtual int32_t writeCustomState(void* out);  // the class's own CHUNK_DATA records (none here)
    // One CHUNK_DATA record: header, NUL-padded name, size bytes of data.
    virtual int32_t writeNamedChunk(void* out, const char* name, const void* data, int32_t size);
    virtual int32_t writeStateAt(void* out, int32_t offset);  // the whole chunk at out + offset
    // Walks the records of a chunk, never past size bytes, setting parameters and passing
    // CHUNK_DATA records to extension; returns the bytes read, 0 for a damaged chunk.
    virtual int32_t readStateRecords(const void* data, int32_t size);
    virtual int32_t writeState(void* out) { return writeStateAt(out, 0); }
    virtual int32_t readState(const void* data, int32_t size);  // 0 for null or empty data
    virtual void reservedHookB() {}                             // does nothing; kept for the order
    // Undelayed copy of inputs to outputs (silence for missing inputs), the pass-through of a
    // block that is not processed (audio).
    virtual void processBypass(float** inputs, float** outputs, int32_t stride, int32_t frames);
    // Parameter registration, from init (main): binds a DSP variable holding the plain value;
    // returns the new index, -1 when kMaxParameters exist.
    virtual int32_t addParameter(float* variable, const char* id, const char* name, ParameterKind kind,
                                 float min, float max, float shape) = 0;
    // Gives the parameter bound to variable a counter that each applied change increments.
    virtual int32_t bindParameterCounter(float* variable, int32_t* counter) = 0;
    // Rebinds: the variable then holds the normalised value unless plainOut is the variable; the
    // plain value goes to plainOut (nowhere when null).
    virtual int32_t bindParameter(float* variable, float* plainOut) = 0;
    virtual int32_t bindParameterPlain(float* variable) { return bindParameter(variable, variable); }
    virtual int32_t bindParameterNormalized(float* variable) { return bindParameter(variable, nullptr); }
    // Block of the description table ("key^value" entries, an empty one last); null past the end.
    virtual const char* getInfoTable(int32_t block) {
        (void)block;
        return nullptr;
    }
    // Asks the adapter for the host's transport through CALLBACK_TIME_INFO; false without an answer.
    virtual bool requestTimeInfo(TimeInfo* out);

    // Defaults for inherited operations (their meaning is in PluginInterface): the description
    // getters read the table, the host-state setters and the DSP hooks do nothing.
    bool extension(const char*, void*, int32_t, uint32_t) override { return false; }
    bool isSynth() override;
    bool hasMidiInput() override { return getMidiInputCount() > 0; }
    int32_t getMidiInputCount() override;
    const char* getName() override;
    int32_t getInputCount() override;
    int32_t getOutputCount() override;
    int32_t getSideChainCount() override { return 0; }
    SpeakerMask getSideChainArrangement() override { return kSpeakerMono; }
    void setSideChainConnected(bool connected) override { sideChainConnected_ = connected ? 1 : 0; }
    void setSampleRate(float) override {}
    void setBlockSize(int32_t) override {}
    void setTempo(double) override {}
    void setPlaying(bool) override {}
    void setOffline(bool offline) override { offline_ = offline ? 1 : 0; }
    void reset() override {}
    bool resume() override { return true; }
    void suspend() override {}
    void addMidiEvents(const MidiEvent* events, int32_t count) override;
    void addSysExEvent(int32_t, int32_t, const void*, int32_t) override {}
    void process(int64_t, float**, float**, int32_t, int32_t) override {}
    int32_t saveState(void** out) override;
    bool loadState(const void* data, int32_t size) override { return readState(data, size) != 0; }
    int32_t getLatency() override;
    int32_t getTail() override;
    bool isChannelConfigSupported(SpeakerMask, SpeakerMask, int32_t) override { return false; }
    void setChannelConfig(SpeakerMask, SpeakerMask, int32_t) override {}
    const char* getInfo(const char* key) override;
    bool supportsMethodQuery() override { return true; }
    PluginMethod getMethod(const char*, const char*) override { return PluginMethod{}; }

    bool isOffline() const { return offline_ != 0; }

protected:
    // Reads an integer description key once into its cache (-1 until read).
    int32_t cachedInfoInt(int32_t& cache, const char* key, int32_t fallback);

    const char* name_ = nullptr;
    uint8_t offline_ = 0;
    uint8_t sideChainConnected_ = 0;
    int32_t synthCache_ = -1;
    int32_t midiInputCache_ = -1;
    int32_t inputCountCache_ = -1;
    int32_t outputCountCache_ = -1;
    int32_t latencyCache_ = -1;
    int32_t tailCache_ = -1;
    int64_t samplePosition_ = 0;
    MidiEvent midiQueue_[kMaxMidiEvents];
    int32_t midiCount_ = 0;
};

// Matches a caller's member-function type name against the class's own (e.g. the editor's
// "M15PluginInterfaceFvPvE" against "M9PluginDSPFvPvE").
bool methodTypeNameMatches(const char* given, const char* own);

// Looks a key up in a description table block ("key^value" or "key: value" entries); null when absent.
const char* findDescriptionEntry(const char* table, const char* key);

}  // namespace vexo
