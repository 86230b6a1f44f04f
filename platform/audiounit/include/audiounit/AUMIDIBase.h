// MIDI input of a unit: the MIDI and system-exclusive requests, split into status and channel.
#pragma once

#include "audiotoolbox/MusicDevice.h"
#include "audiounit/AUBase.h"

class AUMIDIBase {
public:
    explicit AUMIDIBase(AUBase* inBase) : mAUBaseInstance(*inBase) {}
    virtual ~AUMIDIBase() = default;
    AUMIDIBase(const AUMIDIBase&) = delete;
    AUMIDIBase& operator=(const AUMIDIBase&) = delete;

    // Splits the status byte: HandleMidiEvent gets the message type (high nibble) and the channel
    // (low nibble) apart.
    virtual OSStatus MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame);
    // kAudio_ParamError for null data with a length.
    virtual OSStatus SysEx(const UInt8* inData, UInt32 inLength);

    // No MIDI properties are offered: each answers kAudioUnitErr_InvalidProperty.
    OSStatus DelegateGetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, UInt32& outDataSize, Boolean& outWritable);
    OSStatus DelegateGetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                 void* outData);
    OSStatus DelegateSetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                 const void* inData, UInt32 inDataSize);

    // The two Music Device selectors; any other is badComponentSelector.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, AUMIDIBase* This);

protected:
    // By default, sends each message type to its handler below (a note-on with velocity 0 is a
    // note-off); every handler does nothing.
    virtual OSStatus HandleMidiEvent(UInt8 inStatus, UInt8 inChannel, UInt8 inData1, UInt8 inData2,
                                     UInt32 inStartFrame);
    virtual OSStatus HandleSysEx(const UInt8*, UInt32) { return noErr; }
    virtual OSStatus HandleNoteOn(UInt8, UInt8, UInt8, UInt32) { return noErr; }
    virtual OSStatus HandleNoteOff(UInt8, UInt8, UInt8, UInt32) { return noErr; }
    virtual OSStatus HandlePolyPressure(UInt8, UInt8, UInt8, UInt32) { return noErr; }
    virtual OSStatus HandleControlChange(UInt8, UInt8, UInt8, UInt32) { return noErr; }
    virtual OSStatus HandleProgramChange(UInt8, UInt8) { return noErr; }
    virtual OSStatus HandleChannelPressure(UInt8, UInt8, UInt32) { return noErr; }
    virtual OSStatus HandlePitchWheel(UInt8, UInt8, UInt8, UInt32) { return noErr; }

    AUBase& GetAUBase() { return mAUBaseInstance; }

private:
    AUBase& mAUBaseInstance;
};
