// An effect unit that also takes MIDI.
#pragma once

#include "audiounit/AUEffectBase.h"
#include "audiounit/AUMIDIBase.h"

class AUMIDIEffectBase : public AUEffectBase, public AUMIDIBase {
public:
    AUMIDIEffectBase(AudioComponentInstance inInstance, bool inProcessesInPlace = false);

    // The effect's properties first, then the MIDI ones.
    OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                         const void* inData, UInt32 inDataSize) override;

    // MIDI and system-exclusive requests, then every Audio Unit and component request.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, AUMIDIEffectBase* This);
};
