// Audio Unit property identifiers and the records that properties carry.
#pragma once

#include "audiotoolbox/AUComponent.h"
#include "corefoundation/CFArray.h"
#include "corefoundation/CFURL.h"

// Declares the constants and plain C records that a host and an Audio Unit exchange through the
// property calls; it has no functions of its own. A property identifier decides what the untyped
// data of AUBase's GetProperty and SetProperty holds, so both sides must agree on number and
// layout alike. Parameter units and flags travel inside AudioUnitParameterInfo, while
// HostCallbackInfo goes the other way and gives the unit procedures to ask the host about tempo
// and transport. Several records carry Core Foundation references, whose ownership differs from
// record to record.
CF_EXTERN_C_BEGIN

enum {
    // These numbers are a binary contract between separately built hosts and units: keep the gaps
    // (7, 9 and 10, for example) and never renumber an entry to close them.
    kAudioUnitProperty_ClassInfo = 0,
    kAudioUnitProperty_MakeConnection = 1,
    kAudioUnitProperty_SampleRate = 2,
    kAudioUnitProperty_ParameterList = 3,
    kAudioUnitProperty_ParameterInfo = 4,
    kAudioUnitProperty_FastDispatch = 5,
    kAudioUnitProperty_CPULoad = 6,
    kAudioUnitProperty_StreamFormat = 8,
    kAudioUnitProperty_ElementCount = 11,
    kAudioUnitProperty_Latency = 12,
    kAudioUnitProperty_SupportedNumChannels = 13,
    kAudioUnitProperty_MaximumFramesPerSlice = 14,
    kAudioUnitProperty_ParameterValueStrings = 16,
    kAudioUnitProperty_AudioChannelLayout = 19,
    kAudioUnitProperty_TailTime = 20,
    kAudioUnitProperty_BypassEffect = 21,
    kAudioUnitProperty_LastRenderError = 22,
    kAudioUnitProperty_SetRenderCallback = 23,
    kAudioUnitProperty_FactoryPresets = 24,
    kAudioUnitProperty_ContextName = 25,
    kAudioUnitProperty_RenderQuality = 26,
    kAudioUnitProperty_HostCallbacks = 27,
    kAudioUnitProperty_CurrentPreset = 28,
    kAudioUnitProperty_InPlaceProcessing = 29,
    kAudioUnitProperty_ElementName = 30,
    kAudioUnitProperty_CocoaUI = 31,
    kAudioUnitProperty_SupportedChannelLayoutTags = 32,
    kAudioUnitProperty_ParameterStringFromValue = 33,
    kAudioUnitProperty_ParameterIDName = 34,
    kAudioUnitProperty_ParameterClumpName = 35,
    kAudioUnitProperty_PresentPreset = 36,
    kAudioUnitProperty_OfflineRender = 37,
    kAudioUnitProperty_ParameterValueFromString = 38,
    kAudioUnitProperty_IconLocation = 39,
    kAudioUnitProperty_PresentationLatency = 40,
    kAudioUnitProperty_DependentParameters = 45,
    kAudioUnitProperty_AUHostIdentifier = 46,
    kAudioUnitProperty_MIDIOutputCallbackInfo = 47,
    kAudioUnitProperty_MIDIOutputCallback = 48,
    kAudioUnitProperty_InputSamplesInOutput = 49,
    kAudioUnitProperty_ClassInfoFromDocument = 50,
    kAudioUnitProperty_ShouldAllocateBuffer = 51,
    kAudioUnitProperty_NickName = 54,
};

typedef struct AudioUnitConnection {
    // The unit to pull audio from. The record is set on the receiving unit, which is why that unit
    // appears only as destInputNumber.
    AudioUnit sourceAudioUnit;
    UInt32 sourceOutputNumber;
    UInt32 destInputNumber;
} AudioUnitConnection;

typedef struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    // Handed back unchanged as the procedure's first argument; it must stay valid for as long as
    // the callback is installed.
    void* inputProcRefCon;
} AURenderCallbackStruct;

// A negative count: -1 any number, -2 any number matching the other side (see the SDK's checks).
typedef struct AUChannelInfo {
    // Units publish these pairs as an array. At 4 bytes each, 12 bytes of property data hold three
    // pairs; {1, 2} means mono in, stereo out.
    SInt16 inChannels;
    SInt16 outChannels;
} AUChannelInfo;

typedef struct AUPreset {
    // Negative for a user's own preset, 0 or more for a factory preset. AUBase starts with -1 and
    // a null name.
    SInt32 presetNumber;
    CFStringRef presetName;
} AUPreset;

typedef UInt32 AudioUnitParameterUnit;
enum {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Indexed = 1,
    kAudioUnitParameterUnit_Boolean = 2,
    kAudioUnitParameterUnit_Percent = 3,
    kAudioUnitParameterUnit_Seconds = 4,
    kAudioUnitParameterUnit_SampleFrames = 5,
    kAudioUnitParameterUnit_Phase = 6,
    kAudioUnitParameterUnit_Rate = 7,
    kAudioUnitParameterUnit_Hertz = 8,
    kAudioUnitParameterUnit_Cents = 9,
    kAudioUnitParameterUnit_RelativeSemiTones = 10,
    kAudioUnitParameterUnit_MIDINoteNumber = 11,
    kAudioUnitParameterUnit_MIDIController = 12,
    kAudioUnitParameterUnit_Decibels = 13,
    kAudioUnitParameterUnit_LinearGain = 14,
    kAudioUnitParameterUnit_Degrees = 15,
    kAudioUnitParameterUnit_EqualPowerCrossfade = 16,
    kAudioUnitParameterUnit_MixerFaderCurve1 = 17,
    kAudioUnitParameterUnit_Pan = 18,
    kAudioUnitParameterUnit_Meters = 19,
    kAudioUnitParameterUnit_AbsoluteCents = 20,
    kAudioUnitParameterUnit_Octaves = 21,
    kAudioUnitParameterUnit_BPM = 22,
    kAudioUnitParameterUnit_Beats = 23,
    kAudioUnitParameterUnit_Milliseconds = 24,
    kAudioUnitParameterUnit_Ratio = 25,
    kAudioUnitParameterUnit_CustomUnit = 26,
};

typedef UInt32 AudioUnitParameterOptions;
enum {
    kAudioUnitParameterFlag_CFNameRelease = 1u << 4,
    kAudioUnitParameterFlag_OmitFromPresets = 1u << 13,
    kAudioUnitParameterFlag_PlotHistory = 1u << 14,
    kAudioUnitParameterFlag_MeterReadOnly = 1u << 15,
    // Bits 16 to 18 hold one number and bit 22 stands alone, giving 0x00470000. Mask first, then
    // compare for equality: testing single bits misleads, since DisplayCubed (3) contains the bits
    // of both DisplaySquareRoot (1) and DisplaySquared (2).
    kAudioUnitParameterFlag_DisplayMask = (7u << 16) | (1u << 22),
    kAudioUnitParameterFlag_DisplaySquareRoot = 1u << 16,
    kAudioUnitParameterFlag_DisplaySquared = 2u << 16,
    kAudioUnitParameterFlag_DisplayCubed = 3u << 16,
    kAudioUnitParameterFlag_DisplayCubeRoot = 4u << 16,
    kAudioUnitParameterFlag_DisplayExponential = 5u << 16,
    kAudioUnitParameterFlag_HasClump = 1u << 20,
    kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21,
    kAudioUnitParameterFlag_DisplayLogarithmic = 1u << 22,
    kAudioUnitParameterFlag_IsHighResolution = 1u << 23,
    kAudioUnitParameterFlag_NonRealTime = 1u << 24,
    kAudioUnitParameterFlag_CanRamp = 1u << 25,
    kAudioUnitParameterFlag_ExpertMode = 1u << 26,
    kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
    kAudioUnitParameterFlag_IsGlobalMeta = 1u << 28,
    kAudioUnitParameterFlag_IsElementMeta = 1u << 29,
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    // The unsigned literal matters: bit 31 does not fit a signed 32-bit int, so keep flag words in
    // the unsigned AudioUnitParameterOptions.
    kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

// With kAudioUnitParameterFlag_CFNameRelease set, the receiver owns cfNameString and releases it.
typedef struct AudioUnitParameterInfo {
    // Fixed storage: at most 51 bytes of text plus the terminating zero. The full name goes in
    // cfNameString, announced by kAudioUnitParameterFlag_HasCFNameString.
    char name[52];
    // Meaningful with kAudioUnitParameterUnit_CustomUnit.
    CFStringRef unitName;
    // Meaningful with kAudioUnitParameterFlag_HasClump.
    UInt32 clumpID;
    CFStringRef cfNameString;
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
} AudioUnitParameterInfo;

// The caller owns outString.
typedef struct AudioUnitParameterStringFromValue {
    AudioUnitParameterID inParamID;
    // A pointer rather than a value, so that null can ask for the text of the parameter's current
    // value.
    const AudioUnitParameterValue* inValue;
    CFStringRef outString;
} AudioUnitParameterStringFromValue;

// The reverse of AudioUnitParameterStringFromValue: the caller fills in the id and the text, and
// the unit writes outValue into the same record.
typedef struct AudioUnitParameterValueFromString {
    AudioUnitParameterID inParamID;
    CFStringRef inString;
    AudioUnitParameterValue outValue;
} AudioUnitParameterValueFromString;

// The caller owns the URL and the class names.
typedef struct AudioUnitCocoaViewInfo {
    CFURLRef mCocoaAUViewBundleLocation;
    // Declared with one entry but variable in length; the property's data size tells the count.
    // With 8-byte pointers, 24 bytes hold the URL and (24 - 8) / 8 = 2 class names.
    CFStringRef mCocoaAUViewClass[1];
} AudioUnitCocoaViewInfo;

typedef OSStatus (*HostCallback_GetBeatAndTempo)(void* inHostUserData, Float64* outCurrentBeat,
                                                 Float64* outCurrentTempo);
// The offset counts samples from the start of the current slice to the next beat. At 120 BPM and
// 44100 Hz a beat lasts 22050 samples, so at beat 4.5 it is 11025. The downbeat is a position in
// beats, not samples.
typedef OSStatus (*HostCallback_GetMusicalTimeLocation)(void* inHostUserData,
                                                        UInt32* outDeltaSampleOffsetToNextBeat,
                                                        Float32* outTimeSig_Numerator,
                                                        UInt32* outTimeSig_Denominator,
                                                        Float64* outCurrentMeasureDownBeat);
typedef OSStatus (*HostCallback_GetTransportState)(void* inHostUserData, Boolean* outIsPlaying,
                                                   Boolean* outTransportStateChanged,
                                                   Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                                   Float64* outCycleStartBeat, Float64* outCycleEndBeat);
// The recording flag sits third, not last, so every later argument moves by one place. A procedure
// of the other transport type must not be cast to this one.
typedef OSStatus (*HostCallback_GetTransportState2)(void* inHostUserData, Boolean* outIsPlaying,
                                                    Boolean* outIsRecording,
                                                    Boolean* outTransportStateChanged,
                                                    Float64* outCurrentSampleInTimeLine,
                                                    Boolean* outIsCycling, Float64* outCycleStartBeat,
                                                    Float64* outCycleEndBeat);

// Any procedure may be null.
typedef struct HostCallbackInfo {
    // Passed as inHostUserData to whichever procedure is called.
    void* hostUserData;
    HostCallback_GetBeatAndTempo beatAndTempoProc;
    HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;
    HostCallback_GetTransportState transportStateProc;
    // Placed last, so the fields before it keep their offsets in a shorter record that ends at
    // transportStateProc.
    HostCallback_GetTransportState2 transportStateProc2;
} HostCallbackInfo;

CF_EXTERN_C_END
