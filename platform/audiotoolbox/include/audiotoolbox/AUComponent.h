// Audio Unit requests: scopes, errors, render flags, call-back types, the request selectors and
// the host's calls, each of which goes to the unit through the Component Manager.
#pragma once

#include "audiotoolbox/AudioComponent.h"
#include "audiotoolbox/CoreAudioTypes.h"

// Gives a host the C vocabulary for driving an audio unit: configure it through properties,
// initialise it, then render buffer by buffer while changing parameters. Properties and parameters
// are both addressed by an ID, a scope and an element. Calls return an OSStatus, zero for success,
// and deliver results through pointers. Listeners and render notifications carry information the
// other way, from the unit to the host, each with a caller-supplied pointer handed back unchanged.
// The numeric values and struct layouts are a binary contract with separately built plug-ins, so
// they must not change.
CF_EXTERN_C_BEGIN

typedef AudioComponentInstance AudioUnit;

// The three address types are all plain UInt32, so the compiler does not notice an ID, scope and
// element passed in the wrong order.
typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
typedef UInt32 AudioUnitElement;
typedef UInt32 AudioUnitParameterID;
typedef Float32 AudioUnitParameterValue;

// Each code packs four ASCII letters with the first in the highest byte: 'a' 61, 'u' 75, 'o' 6F,
// 'u' 75 give 0x61756F75. Hex is used because the value of a multi-character literal is left to
// the compiler.
enum {
    kAudioUnitType_Output = 0x61756F75 /* 'auou' */,
    kAudioUnitType_MusicDevice = 0x61756D75 /* 'aumu' */,
    kAudioUnitType_MusicEffect = 0x61756D66 /* 'aumf' */,
    kAudioUnitType_Effect = 0x61756678 /* 'aufx' */,
};

// Within the input and output scopes the element is a bus number; the global scope addresses the
// unit as a whole and uses element 0.
enum {
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
    kAudioUnitScope_Group = 3,
    kAudioUnitScope_Part = 4,
    kAudioUnitScope_Note = 5,
    kAudioUnitScope_Layer = 6,
    kAudioUnitScope_LayerItem = 7,
};

// The numbering has gaps, as between -10874 and -10871, so each value is written out instead of
// being counted up.
enum {
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_InvalidFile = -10871,
    kAudioUnitErr_UnknownFileType = -10870,
    kAudioUnitErr_FileNotSpecified = -10869,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_CannotDoInCurrentContext = -10863,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudioUnitErr_Initialized = -10849,
    kAudioUnitErr_InvalidOfflineRender = -10848,
    kAudioUnitErr_Unauthorized = -10847,
};

typedef UInt32 AudioUnitRenderActionFlags;
// Separate bits that may be combined: PostRender with OutputIsSilence is 8 + 16 = 24. Test them
// with a mask, not by equality.
enum {
    kAudioUnitRenderAction_PreRender = 1u << 2,
    kAudioUnitRenderAction_PostRender = 1u << 3,
    kAudioUnitRenderAction_OutputIsSilence = 1u << 4,
    kAudioOfflineUnitRenderAction_Preflight = 1u << 5,
    kAudioOfflineUnitRenderAction_Render = 1u << 6,
    kAudioOfflineUnitRenderAction_Complete = 1u << 7,
    kAudioUnitRenderAction_PostRenderError = 1u << 8,
    kAudioUnitRenderAction_DoNotCheckRenderArgs = 1u << 9,
};

// As a render notification the same procedure is called before and after rendering, and tells the
// two apart by the PreRender and PostRender bits in ioActionFlags.
typedef OSStatus (*AURenderCallback)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                     UInt32 inNumberFrames, AudioBufferList* ioData);
// Reports which property changed but not its new value; the listener reads that with
// AudioUnitGetProperty.
typedef void (*AudioUnitPropertyListenerProc)(void* inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                              AudioUnitScope inScope, AudioUnitElement inElement);

typedef UInt32 AUParameterEventType;
enum { kParameterEvent_Immediate = 1, kParameterEvent_Ramped = 2 };

// eventType decides which union member is valid: immediate for 1, ramp for 2. The ramp member sets
// the union's size of 16 bytes, so an event takes 32 bytes either way.
typedef struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    AUParameterEventType eventType;
    union {
        struct {
            // Signed because a ramp may have begun in an earlier buffer: an offset of -512 with a
            // duration of 1024 is half done at frame 0.
            SInt32 startBufferOffset;
            UInt32 durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct {
            UInt32 bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
} AudioUnitParameterEvent;

// The full address of a parameter, including its unit, so one value can identify it across several
// units. AudioUnitProperty follows the same field order.
typedef struct AudioUnitParameter {
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
} AudioUnitParameter;

typedef struct AudioUnitProperty {
    AudioUnit mAudioUnit;
    AudioUnitPropertyID mPropertyID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
} AudioUnitProperty;

// Each selector identifies a request to the component. Missing numbers must stay missing, as
// closing a gap would make a unit run a different request.
enum {
    kAudioUnitRange = 0x0000,
    kAudioUnitInitializeSelect = 0x0001,
    kAudioUnitUninitializeSelect = 0x0002,
    kAudioUnitGetPropertyInfoSelect = 0x0003,
    kAudioUnitGetPropertySelect = 0x0004,
    kAudioUnitSetPropertySelect = 0x0005,
    kAudioUnitGetParameterSelect = 0x0006,
    kAudioUnitSetParameterSelect = 0x0007,
    kAudioUnitResetSelect = 0x0009,
    kAudioUnitAddPropertyListenerSelect = 0x000A,
    kAudioUnitRemovePropertyListenerSelect = 0x000B,
    kAudioUnitRenderSelect = 0x000E,
    kAudioUnitAddRenderNotifySelect = 0x000F,
    kAudioUnitRemoveRenderNotifySelect = 0x0010,
    kAudioUnitScheduleParametersSelect = 0x0011,
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 0x0012,
};

CF_EXPORT OSStatus AudioUnitInitialize(AudioUnit inUnit);
CF_EXPORT OSStatus AudioUnitUninitialize(AudioUnit inUnit);
// Asks for a property's size and writability first, so the caller can allocate a buffer for
// AudioUnitGetProperty when the size varies.
CF_EXPORT OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID,
                                            AudioUnitScope inScope, AudioUnitElement inElement,
                                            UInt32* outDataSize, Boolean* outWritable);
// ioDataSize works both ways: the buffer's capacity going in, the bytes written coming out. Set it
// again before reusing the variable for another call.
CF_EXPORT OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                        AudioUnitElement inElement, void* outData, UInt32* ioDataSize);
CF_EXPORT OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                        AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
CF_EXPORT OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                AudioUnitPropertyListenerProc inProc, void* inProcUserData);
// Matches on the procedure and its user data together, so one procedure registered for two objects
// can be removed for just one of them.
CF_EXPORT OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                               AudioUnitPropertyListenerProc inProc,
                                                               void* inProcUserData);
CF_EXPORT OSStatus AudioUnitAddRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData);
CF_EXPORT OSStatus AudioUnitRemoveRenderNotify(AudioUnit inUnit, AURenderCallback inProc,
                                               void* inProcUserData);
CF_EXPORT OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, AudioUnitParameterValue* outValue);
// The offset is a frame position within the buffer, where 0 means its start.
CF_EXPORT OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                         UInt32 inBufferOffsetInFrames);
// inParameterEvent points to the first of inNumParamEvents consecutive events.
CF_EXPORT OSStatus AudioUnitScheduleParameters(AudioUnit inUnit,
                                               const AudioUnitParameterEvent* inParameterEvent,
                                               UInt32 inNumParamEvents);
// Needs an initialised unit. Asking for more frames than the unit's configured maximum is what
// kAudioUnitErr_TooManyFramesToProcess reports.
CF_EXPORT OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                                   const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                                   UInt32 inNumberFrames, AudioBufferList* ioData);
// Clears processing history such as delay or reverb tails; parameter values are kept.
CF_EXPORT OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement);

CF_EXTERN_C_END
