// The effect description: what the host learns of the plug-in through its collection.
#pragma once

#include <cstdint>

#include "aax/Description.h"
#include "aax/EffectGUI.h"
#include "vexo/PluginInterface.h"

namespace vexo::aax {

// Field layout of every component's algorithm context, one pointer-sized slot per index.
enum ContextField : AAX_CFieldIndex {
    kFieldAudioIn = 0,
    kFieldSideChain = 1,  // side-chain index when the plug-in has side-chain buses, else placeholder
    kFieldAudioOut = 2,
    kFieldBufferLength = 3,
    kFieldBypass = 4,
    kFieldFirstParameter = 5,
    kMaxParameterPorts = 1024,
    kFieldClock = kFieldFirstParameter + kMaxParameterPorts,  // 1029
    kFieldFirstMidiInput = kFieldClock + 1,                   // 1030
    kMaxMidiInputs = 64,
    kFieldTransport = kFieldFirstMidiInput + kMaxMidiInputs,  // 1094
    kFieldOwner = kFieldTransport + 1,                        // 1095: the AaxWrapperParameters
    kContextFieldCount = kFieldOwner + 1,
};

// The native plug-in identifier base 'zavu'; every component subtracts its stem indices.
constexpr int32_t kNativePluginIdBase = 0x7A617675;

// Describes the effect: names, manufacturer, version, category, factory procedures, and one
// component per pair of stem formats the plug-in accepts (a temporary plug-in is asked).
// makeGui is the GUI procedure (newAaxWrapperGui, which the bundle's entry passes from the view
// side); without one the effect describes no GUI and the host shows its own controls.
// AAX_SUCCESS, AAX_ERROR_NULL_OBJECT when the host cannot make a descriptor (or no plug-in
// can be made), else the first failing describeComponent result or AddEffect's result.
AAX_Result describeEffect(AAX_ICollection* collection, AAX_CCreateEffectGUIProc makeGui = nullptr);

// Adds the component for one (input mask, output mask, output bus count).
AAX_Result describeComponent(AAX_IEffectDescriptor* descriptor, PluginInterface& plugin, SpeakerMask in,
                             SpeakerMask out, int32_t buses);

// The largest bus count from 1024 / channels down to 1 that the plug-in accepts for the
// masks; 0 when none (or when out has no channels).
int32_t acceptedBusCount(PluginInterface& plugin, SpeakerMask in, SpeakerMask out);

}  // namespace vexo::aax
