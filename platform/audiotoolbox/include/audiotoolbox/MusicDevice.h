// MIDI and system-exclusive requests to a unit that accepts MIDI.
#pragma once

#include "audiotoolbox/AUComponent.h"

// Gives a host two calls for sending MIDI to a unit, and the selectors under which those calls
// reach the unit's entry point.
CF_EXTERN_C_BEGIN

typedef AudioComponentInstance MusicDeviceComponent;

enum {
    kMusicDeviceRange = 0x0100,
    kMusicDeviceMIDIEventSelect = 0x0101,
    kMusicDeviceSysExSelect = 0x0102,
};

CF_EXPORT OSStatus MusicDeviceMIDIEvent(MusicDeviceComponent inUnit, UInt32 inStatus, UInt32 inData1,
                                        UInt32 inData2, UInt32 inOffsetSampleFrame);
// The length is needed because system-exclusive messages vary in size.
CF_EXPORT OSStatus MusicDeviceSysEx(MusicDeviceComponent inUnit, const UInt8* inData, UInt32 inLength);

CF_EXTERN_C_END
