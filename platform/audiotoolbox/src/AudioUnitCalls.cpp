// The host's Audio Unit and Music Device calls: each packs its arguments into one request for
// the unit's entry point, on the caller's stack, so render calls allocate nothing.
#include "audiotoolbox/AUComponent.h"
#include "audiotoolbox/ComponentRequest.h"
#include "audiotoolbox/MusicDevice.h"

namespace {

// Turns each host call into a request and dispatches it at once, returning the component's result
// unchanged. The wrappers differ only in selector and arguments, whose order and types must match
// what the component's dispatcher reads back, since the request carries no type information. The
// request ends with the call, so a component must not keep a pointer to it. Nothing is checked
// here: a closed or unknown unit is refused by the dispatch.
template <class... Args>
OSStatus call(SInt16 what, AudioUnit unit, Args... args) {
    // Types are deduced from the wrapper's parameters, so changing a parameter's width changes the
    // bytes stored in its slot.
    vexo::components::Request r(what, unit, args...);
    return CallComponentDispatch(r.parameters());
}

}  // namespace

// With no arguments paramSize is 0 and the instance sits in params[0].
OSStatus AudioUnitInitialize(AudioUnit inUnit) { return call(kAudioUnitInitializeSelect, inUnit); }

OSStatus AudioUnitUninitialize(AudioUnit inUnit) { return call(kAudioUnitUninitializeSelect, inUnit); }

OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, UInt32* outDataSize, Boolean* outWritable) {
    return call(kAudioUnitGetPropertyInfoSelect, inUnit, inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, UInt32* ioDataSize) {
    // The size goes as a pointer so that the component can report how much it wrote; setting a
    // property passes the size by value.
    return call(kAudioUnitGetPropertySelect, inUnit, inID, inScope, inElement, outData, ioDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void* inData, UInt32 inDataSize) {
    return call(kAudioUnitSetPropertySelect, inUnit, inID, inScope, inElement, inData, inDataSize);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                      AudioUnitPropertyListenerProc inProc, void* inProcUserData) {
    return call(kAudioUnitAddPropertyListenerSelect, inUnit, inID, inProc, inProcUserData);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                     AudioUnitPropertyListenerProc inProc,
                                                     void* inProcUserData) {
    // Passes the user data as well as the procedure, so one procedure registered with several user
    // data pointers can be removed one registration at a time.
    return call(kAudioUnitRemovePropertyListenerWithUserDataSelect, inUnit, inID, inProc, inProcUserData);
}

OSStatus AudioUnitAddRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData) {
    return call(kAudioUnitAddRenderNotifySelect, inUnit, inProc, inProcUserData);
}

OSStatus AudioUnitRemoveRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData) {
    return call(kAudioUnitRemoveRenderNotifySelect, inUnit, inProc, inProcUserData);
}

OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue* outValue) {
    return call(kAudioUnitGetParameterSelect, inUnit, inID, inScope, inElement, outValue);
}

OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue inValue,
                               UInt32 inBufferOffsetInFrames) {
    // The value keeps its floating-point type in the slot: its bits are copied, not converted to
    // an integer, so the component must read it back as the same type.
    return call(kAudioUnitSetParameterSelect, inUnit, inID, inScope, inElement, inValue,
                inBufferOffsetInFrames);
}

OSStatus AudioUnitScheduleParameters(AudioUnit inUnit, const AudioUnitParameterEvent* inParameterEvent,
                                     UInt32 inNumParamEvents) {
    // Only the pointer and count are packed; the event array stays in the caller's memory and must
    // remain valid during the call.
    return call(kAudioUnitScheduleParametersSelect, inUnit, inParameterEvent, inNumParamEvents);
}

OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber, UInt32 inNumberFrames,
                         AudioBufferList* ioData) {
    // Five arguments give paramSize 5 * 8 = 40: ioActionFlags lands in params[4], ioData in
    // params[0] and the unit in params[5].
    return call(kAudioUnitRenderSelect, inUnit, ioActionFlags, inTimeStamp, inOutputBusNumber, inNumberFrames,
                ioData);
}

OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement) {
    return call(kAudioUnitResetSelect, inUnit, inScope, inElement);
}

OSStatus MusicDeviceMIDIEvent(MusicDeviceComponent inUnit, UInt32 inStatus, UInt32 inData1, UInt32 inData2,
                              UInt32 inOffsetSampleFrame) {
    // The offset is the last argument and so takes params[0], while the status byte's slot is
    // params[3].
    return call(kMusicDeviceMIDIEventSelect, inUnit, inStatus, inData1, inData2, inOffsetSampleFrame);
}

OSStatus MusicDeviceSysEx(MusicDeviceComponent inUnit, const UInt8* inData, UInt32 inLength) {
    // The message bytes are not copied into the request, so their length is not limited by the
    // slots.
    return call(kMusicDeviceSysExSelect, inUnit, inData, inLength);
}
