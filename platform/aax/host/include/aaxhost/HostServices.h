// The host's services for one plug-in instance, as a test or the command-line host offers them:
// controller, automation delegate, transport, MIDI nodes, a view container and the unknown that
// answers for all of them. Each records what the plug-in asked of it.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "aax/ACF.h"
#include "aax/Description.h"
#include "aax/EffectParameters.h"
#include "aax/HostInterfaces.h"

namespace aaxhost {

class Controller : public AAX_IController {
public:
    AAX_Result GetEffectID(AAX_IString* outEffectID) const override;
    AAX_Result GetSampleRate(AAX_CSampleRate* outSampleRate) const override;
    AAX_Result GetInputStemFormat(AAX_EStemFormat* outStemFormat) const override;
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* outStemFormat) const override;
    AAX_Result GetSignalLatency(int32_t* outSamples) const override;
    AAX_Result SetSignalLatency(int32_t inNumSamples) override;
    AAX_Result GetHostName(AAX_IString* outHostNameString) const override;
    AAX_Result PostPacket(AAX_CFieldIndex inFieldIndex, const void* inPayloadP,
                          uint32_t inPayloadSize) override;
    AAX_Result SendNotification(AAX_CTypeID, const void*, uint32_t) override { return AAX_SUCCESS; }

    // What the controller answers; a false "answers" flag makes the query fail.
    std::string effectID = "com.example.effect";
    AAX_EStemFormat inputStem = AAX_eStemFormat_Stereo;
    AAX_EStemFormat outputStem = AAX_eStemFormat_Stereo;
    bool answersStems = true;
    float sampleRate = 44100.0f;
    bool answersSampleRate = true;
    bool answersLatency = true;
    std::string hostName = "vexo-host";

    int32_t signalLatency() const { return mLatency.load(); }
    void setHostLatency(int32_t samples) { mLatency.store(samples); }
    int32_t setLatencyCalls() const { return mSetLatencyCalls.load(); }
    // Where posted packets go (the instance's data-in ports).
    std::function<void(AAX_CFieldIndex, const void*, uint32_t)> packetSink;
    int32_t postedPackets() const { return mPosted.load(); }

private:
    std::atomic<int32_t> mLatency{0};
    std::atomic<int32_t> mSetLatencyCalls{0};
    std::atomic<int32_t> mPosted{0};
};

// Accepts the plug-in's requests as a host does. Immediate mode applies a set-value request at
// once (UpdateParameterNormalizedValue, then GenerateCoefficients) from inside the request, the
// hardest case for a plug-in's echo handling; deferred mode queues requests until flush().
class AutomationDelegate : public AAX_IAutomationDelegate {
public:
    enum class Mode { Immediate, Deferred };

    void attach(AAX_IEffectParameters* effect) { mEffect = effect; }
    void setMode(Mode mode) { mMode = mode; }
    void flush();

    AAX_Result RegisterParameter(AAX_CParamID iParameterID) override;
    AAX_Result UnregisterParameter(AAX_CParamID iParameterID) override;
    AAX_Result PostSetValueRequest(AAX_CParamID iParameterID, double normalizedValue) const override;
    AAX_Result PostCurrentValue(AAX_CParamID iParameterID, double normalizedValue) const override;
    AAX_Result PostTouchRequest(AAX_CParamID iParameterID) override;
    AAX_Result PostReleaseRequest(AAX_CParamID iParameterID) override;
    AAX_Result GetTouchState(AAX_CParamID iParameterID, AAX_CBoolean* outTouched) override;

    // Records, copied under the lock.
    std::vector<std::string> registered() const;
    std::vector<std::pair<std::string, double>> setRequests() const;
    std::vector<std::string> touches() const;
    std::vector<std::string> releases() const;
    void clearRecords();

private:
    void apply(const std::string& id, double value) const;
    mutable std::mutex mLock;
    AAX_IEffectParameters* mEffect = nullptr;
    Mode mMode = Mode::Immediate;
    std::vector<std::string> mRegistered;
    mutable std::vector<std::pair<std::string, double>> mSetRequests;
    mutable std::deque<std::pair<std::string, double>> mPending;
    std::vector<std::string> mTouches;
    std::vector<std::string> mReleases;
};

// A transport with settable state. Ticks follow the tempo from sample 0 (960000 per quarter).
class Transport : public AAX_ITransport {
public:
    AAX_Result GetCurrentTempo(double* TempoBPM) const override;
    AAX_Result GetCurrentMeter(int32_t* MeterNumerator, int32_t* MeterDenominator) const override;
    AAX_Result IsTransportPlaying(bool* isPlaying) const override;
    AAX_Result GetCurrentTickPosition(int64_t* TickPosition) const override;
    AAX_Result GetCurrentLoopPosition(bool* bLooping, int64_t* LoopStartTick,
                                      int64_t* LoopEndTick) const override;
    AAX_Result GetCurrentNativeSampleLocation(int64_t* SampleLocation) const override;
    AAX_Result GetCustomTickPosition(int64_t* oTickPosition, int64_t iSampleLocation) const override;
    AAX_Result GetBarBeatPosition(int32_t* Bars, int32_t* Beats, int64_t* DisplayTicks,
                                  int64_t SampleLocation) const override;
    AAX_Result GetTicksPerQuarter(uint32_t* ticks) const override;
    AAX_Result GetCurrentTicksPerBeat(uint32_t* ticks) const override;

    double tempo = 120.0;
    int32_t meterNumerator = 4;
    int32_t meterDenominator = 4;
    bool playing = false;
    bool looping = false;
    int64_t loopStartTick = 0;
    int64_t loopEndTick = 0;
    int64_t sampleLocation = 0;
    double sampleRate = 44100.0;
    uint32_t ticksPerQuarter = 960000;
    uint32_t ticksPerBeat = 960000;
};

class MidiNode : public AAX_IMIDINode {
public:
    explicit MidiNode(AAX_ITransport* transport = nullptr) : mTransport(transport) {}
    AAX_CMidiStream* GetNodeBuffer() override;
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override;
    AAX_ITransport* GetTransport() override { return mTransport; }

    // Packets the next block delivers.
    std::vector<AAX_CMidiPacket> packets;
    std::vector<AAX_CMidiPacket> posted;

private:
    AAX_ITransport* mTransport;
    AAX_CMidiStream mStream{0, nullptr};
};

// The host's editor window: its type, native pointer, modifier keys and parameter mouse handlers.
class ViewContainer : public AAX_IViewContainer, public IACFUnknown {
public:
    int32_t GetType() override { return type; }
    void* GetPtr() override { return nativeView; }
    AAX_Result GetModifiers(uint32_t* outModifiers) override;
    AAX_Result SetViewSize(AAX_Point& inSize) override;
    AAX_Result HandleParameterMouseDown(AAX_CParamID inParamID, uint32_t inModifiers) override;
    AAX_Result HandleParameterMouseDrag(AAX_CParamID inParamID, uint32_t inModifiers) override;
    AAX_Result HandleParameterMouseUp(AAX_CParamID inParamID, uint32_t inModifiers) override;

    ACFRESULT QueryInterface(const acfIID& iid, void** ppOut) override;
    acfUInt32 AddRef() override { return 1; }
    acfUInt32 Release() override { return 1; }

    int32_t type = AAX_eViewContainer_Type_NSView;
    void* nativeView = nullptr;
    uint32_t modifiers = 0;
    AAX_Result mouseResult = AAX_SUCCESS;  // what the handlers answer
    struct MouseCall {
        std::string kind;  // "down", "drag", "up"
        std::string id;
        uint32_t modifiers;
    };
    std::vector<MouseCall> mouseCalls;
    // Runs inside every parameter mouse handler, after the call is recorded: what the host does
    // meanwhile (a menu, closing the window).
    std::function<void()> onMouseCall;
    AAX_Point lastSize;

private:
    AAX_Result record(const char* kind, AAX_CParamID id, uint32_t mods);
};

// The unknown a host hands to Initialize and to the module functions: answers the services
// that are set.
class Host : public IACFUnknown {
public:
    ACFRESULT QueryInterface(const acfIID& iid, void** ppOut) override;
    acfUInt32 AddRef() override { return 1; }
    acfUInt32 Release() override { return 1; }

    Controller* controller = nullptr;
    AutomationDelegate* automation = nullptr;
    Transport* transport = nullptr;
    AAX_IEffectParameters* effectParameters = nullptr;
    AAX_ICollection* collection = nullptr;
};

}  // namespace aaxhost
