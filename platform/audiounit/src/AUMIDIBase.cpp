// MIDI requests and the default split of MIDI messages into handlers.
#include "audiounit/AUMIDIBase.h"

#include "audiotoolbox/ComponentRequest.h"
#include "audiounit/AUMIDIEffectBase.h"

using vexo::components::argument;

// Turns component requests for MIDI into handler calls, and gives effects that take MIDI a
// dispatcher and a property lookup covering both of their bases. A short message runs from
// ComponentEntryDispatch through MIDIEvent, which splits the status byte, to HandleMidiEvent,
// which picks the handler; SysEx data goes to HandleSysEx. AUMIDIEffectBase sends the two MIDI
// selectors along that path and leaves what it does not answer itself to AUBase.
OSStatus AUMIDIBase::MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame) {
    // The high four bits are the message type and the low four the channel, counted from 0: status
    // 0x93 becomes type 0x90 on channel 3.
    return HandleMidiEvent(static_cast<UInt8>(inStatus & 0xF0), static_cast<UInt8>(inStatus & 0x0F),
                           static_cast<UInt8>(inData1), static_cast<UInt8>(inData2), inOffsetSampleFrame);
}

OSStatus AUMIDIBase::SysEx(const UInt8* inData, UInt32 inLength) {
    // Null is accepted with a length of zero, so a HandleSysEx override can receive a null pointer
    // and must go by the length.
    if (inData == nullptr && inLength > 0) return kAudio_ParamError;
    return HandleSysEx(inData, inLength);
}

OSStatus AUMIDIBase::HandleMidiEvent(UInt8 inStatus, UInt8 inChannel, UInt8 inData1, UInt8 inData2,
                                     UInt32 inStartFrame) {
    switch (inStatus) {
        case 0x80: return HandleNoteOff(inChannel, inData1, inData2, inStartFrame);
        case 0x90:
            // MIDI defines a note-on with velocity 0 as a note-off. Converting it here means
            // HandleNoteOn is not called from this switch with velocity 0.
            if (inData2 == 0) return HandleNoteOff(inChannel, inData1, 0, inStartFrame);
            return HandleNoteOn(inChannel, inData1, inData2, inStartFrame);
        case 0xA0: return HandlePolyPressure(inChannel, inData1, inData2, inStartFrame);
        case 0xB0: return HandleControlChange(inChannel, inData1, inData2, inStartFrame);
        // A program change has a single data byte, so inData2 is dropped; the handler does not
        // receive the frame offset either.
        case 0xC0: return HandleProgramChange(inChannel, inData1);
        case 0xD0: return HandleChannelPressure(inChannel, inData1, inStartFrame);
        case 0xE0: return HandlePitchWheel(inChannel, inData1, inData2, inStartFrame);
        // System messages (type 0xF0) and values that are not status bytes are ignored and still
        // report success.
        default: return noErr;
    }
}

// The three delegate defaults know no properties. A subclass that overrides one should return this
// same error for ids it does not know.
OSStatus AUMIDIBase::DelegateGetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&,
                                             Boolean&) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUMIDIBase::DelegateGetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUMIDIBase::DelegateSetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*,
                                         UInt32) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUMIDIBase::ComponentEntryDispatch(ComponentParameters* p, AUMIDIBase* This) {
    if (p == nullptr || This == nullptr) return kAudio_ParamError;
    switch (p->what) {
        case kMusicDeviceMIDIEventSelect:
            // The last two numbers given to argument are the parameter's position and the
            // request's parameter count, so both must agree with the selector's signature.
            return This->MIDIEvent(argument<UInt32>(p, 0, 4), argument<UInt32>(p, 1, 4),
                                   argument<UInt32>(p, 2, 4), argument<UInt32>(p, 3, 4));
        case kMusicDeviceSysExSelect:
            return This->SysEx(argument<const UInt8*>(p, 0, 2), argument<UInt32>(p, 1, 2));
        default: return badComponentSelector;
    }
}

AUMIDIEffectBase::AUMIDIEffectBase(AudioComponentInstance inInstance, bool inProcessesInPlace)
    : AUEffectBase(inInstance, inProcessesInPlace), AUMIDIBase(this) {}

OSStatus AUMIDIEffectBase::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                           AudioUnitElement inElement, UInt32& outDataSize,
                                           Boolean& outWritable) {
    const OSStatus result = AUEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
    // Only "invalid property" passes the question on. Success or another error, such as a bad
    // element, is the effect's final answer, so a delegate cannot override a property the effect
    // already handles. GetProperty and SetProperty follow the same rule.
    if (result != kAudioUnitErr_InvalidProperty) return result;
    return DelegateGetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus AUMIDIEffectBase::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                       AudioUnitElement inElement, void* outData) {
    const OSStatus result = AUEffectBase::GetProperty(inID, inScope, inElement, outData);
    if (result != kAudioUnitErr_InvalidProperty) return result;
    return DelegateGetProperty(inID, inScope, inElement, outData);
}

OSStatus AUMIDIEffectBase::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                       AudioUnitElement inElement, const void* inData, UInt32 inDataSize) {
    const OSStatus result = AUEffectBase::SetProperty(inID, inScope, inElement, inData, inDataSize);
    if (result != kAudioUnitErr_InvalidProperty) return result;
    return DelegateSetProperty(inID, inScope, inElement, inData, inDataSize);
}

OSStatus AUMIDIEffectBase::ComponentEntryDispatch(ComponentParameters* p, AUMIDIEffectBase* This) {
    if (p == nullptr || This == nullptr) return kAudio_ParamError;
    switch (p->what) {
        case kMusicDeviceMIDIEventSelect:
        // Passing This converts the pointer to its AUMIDIBase part, which may lie at a different
        // address within the object.
        case kMusicDeviceSysExSelect: return AUMIDIBase::ComponentEntryDispatch(p, This);
        case kComponentCanDoSelect: {
            const SInt16 selector = argument<SInt16>(p, 0, 1);
            // The MIDI selectors are handled in this function, so support for them has to be
            // reported here too; questions about other selectors go to AUBase.
            if (selector == kMusicDeviceMIDIEventSelect || selector == kMusicDeviceSysExSelect) return 1;
            return AUBase::ComponentEntryDispatch(p, This);
        }
        default: return AUBase::ComponentEntryDispatch(p, This);
    }
}
