// Services the host offers a plug-in instance: the controller, the automation delegate, the
// transport, MIDI nodes and the editor's view container.
#pragma once

#include "aax/Strings.h"
#include "aax/Types.h"

class AAX_IController {
public:
    virtual ~AAX_IController() {}
    virtual AAX_Result GetEffectID(AAX_IString* outEffectID) const = 0;
    virtual AAX_Result GetSampleRate(AAX_CSampleRate* outSampleRate) const = 0;
    virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* outStemFormat) const = 0;
    virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* outStemFormat) const = 0;
    virtual AAX_Result GetSignalLatency(int32_t* outSamples) const = 0;
    virtual AAX_Result SetSignalLatency(int32_t inNumSamples) = 0;
    virtual AAX_Result GetHostName(AAX_IString* outHostNameString) const = 0;
    // Delivers a packet to the data-in port at the field index of every context of the instance.
    virtual AAX_Result PostPacket(AAX_CFieldIndex inFieldIndex, const void* inPayloadP,
                                  uint32_t inPayloadSize) = 0;
    virtual AAX_Result SendNotification(AAX_CTypeID inNotificationType, const void* inNotificationData,
                                        uint32_t inNotificationDataSize) = 0;
};

// The host's side of parameter automation: the plug-in asks; the host decides and then updates the
// parameter through AAX_IEffectParameters::UpdateParameterNormalizedValue.
class AAX_IAutomationDelegate {
public:
    virtual ~AAX_IAutomationDelegate() {}
    virtual AAX_Result RegisterParameter(AAX_CParamID iParameterID) = 0;
    virtual AAX_Result UnregisterParameter(AAX_CParamID iParameterID) = 0;
    virtual AAX_Result PostSetValueRequest(AAX_CParamID iParameterID, double normalizedValue) const = 0;
    virtual AAX_Result PostCurrentValue(AAX_CParamID iParameterID, double normalizedValue) const = 0;
    virtual AAX_Result PostTouchRequest(AAX_CParamID iParameterID) = 0;
    virtual AAX_Result PostReleaseRequest(AAX_CParamID iParameterID) = 0;
    virtual AAX_Result GetTouchState(AAX_CParamID iParameterID, AAX_CBoolean* outTouched) = 0;
};

// The host's transport. Positions in samples, ticks (960000 per quarter note) and bars.
class AAX_ITransport {
public:
    virtual ~AAX_ITransport() {}
    virtual AAX_Result GetCurrentTempo(double* TempoBPM) const = 0;
    virtual AAX_Result GetCurrentMeter(int32_t* MeterNumerator, int32_t* MeterDenominator) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* isPlaying) const = 0;
    virtual AAX_Result GetCurrentTickPosition(int64_t* TickPosition) const = 0;
    virtual AAX_Result GetCurrentLoopPosition(bool* bLooping, int64_t* LoopStartTick,
                                              int64_t* LoopEndTick) const = 0;
    virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* SampleLocation) const = 0;
    virtual AAX_Result GetCustomTickPosition(int64_t* oTickPosition, int64_t iSampleLocation) const = 0;
    virtual AAX_Result GetBarBeatPosition(int32_t* Bars, int32_t* Beats, int64_t* DisplayTicks,
                                          int64_t SampleLocation) const = 0;
    virtual AAX_Result GetTicksPerQuarter(uint32_t* ticks) const = 0;
    virtual AAX_Result GetCurrentTicksPerBeat(uint32_t* ticks) const = 0;
};

// One MIDI packet: up to four bytes; longer messages (system exclusive) span packets.
struct AAX_CMidiPacket {
    uint32_t mTimestamp;  // frames from the start of the block
    uint32_t mLength;
    unsigned char mData[4];
    AAX_CBoolean mIsImmediate;
};

struct AAX_CMidiStream {
    uint32_t mBufferSize;  // packets in mBuffer
    AAX_CMidiPacket* mBuffer;
};

class AAX_IMIDINode {
public:
    virtual ~AAX_IMIDINode() {}
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
    // The transport; null for a node that carries none.
    virtual AAX_ITransport* GetTransport() = 0;
};

// The host's window for the editor and its handlers of parameter mouse gestures.
class AAX_IViewContainer {
public:
    virtual ~AAX_IViewContainer() {}
    virtual int32_t GetType() = 0;  // AAX_EViewContainer_Type
    virtual void* GetPtr() = 0;
    virtual AAX_Result GetModifiers(uint32_t* outModifiers) = 0;
    virtual AAX_Result SetViewSize(AAX_Point& inSize) = 0;
    // AAX_SUCCESS when the host took the gesture.
    virtual AAX_Result HandleParameterMouseDown(AAX_CParamID inParamID, uint32_t inModifiers) = 0;
    virtual AAX_Result HandleParameterMouseDrag(AAX_CParamID inParamID, uint32_t inModifiers) = 0;
    virtual AAX_Result HandleParameterMouseUp(AAX_CParamID inParamID, uint32_t inModifiers) = 0;
};
