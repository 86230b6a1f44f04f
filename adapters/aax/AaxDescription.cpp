// The effect description: names, procedures and one component per accepted stem pair.
#include "AaxDescription.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "AaxPluginFactory.h"
#include "AaxStems.h"
#include "AaxWrapperParameters.h"
#include "common/ChannelNames.h"
#include "vexo/ProductIdentity.h"

namespace vexo::aax {
namespace {

// Tells the host, through its collection object, what the plug-in is: names, version, creation
// procedures and a component for each stem pair it takes. describeEffect makes a temporary
// plug-in, probes it with acceptedBusCount for pairs of masks and hands the accepted ones to
// describeComponent. That function registers the context fields, whose indices must match the
// ContextField layout the renderer reads, then the properties and processProc. The effect joins
// the collection last, so a failure on the way returns before AddEffect.
struct PluginDeleter {
    void operator()(PluginInterface* p) const { destroyPlugin(p); }
};

// Name of auxiliary output bus `bus` (from 2) of buses with `channels` channels each: "Out 3",
// "Out 3/4", "Out 7-12"; ranges ending above 99 drop the space ("Out101/102").
void auxOutputName(char (&name)[adapters::kChannelNameSize], int32_t bus, int32_t channels) {
    // Stereo bus 50 spans 99 to 100 and so already loses its space, whereas mono bus 100 keeps it
    // as a single number.
    const int32_t last = channels * bus;
    adapters::channelRangeName(name, sizeof name, channels > 1 && last > 99 ? "Out" : "Out ",
                               channels * (bus - 1) + 1, channels);
}

// Legacy single identifier: LCRS and Quad trade their indices here.
int32_t legacyStemIndex(int32_t stem) {
    if (stem == AAX_eStemFormat_LCRS) return stemIndex(AAX_eStemFormat_Quad);
    if (stem == AAX_eStemFormat_Quad) return stemIndex(AAX_eStemFormat_LCRS);
    return stemIndex(stem);
}

}  // namespace

int32_t acceptedBusCount(PluginInterface& plugin, SpeakerMask in, SpeakerMask out) {
    const int32_t channels = speakerCount(out);
    // Also keeps the division below from dividing by zero.
    if (channels == 0) return 0;
    // The integer division caps buses times channels at 1024: a stereo output starts at 512, a
    // six-channel one at 170. Counting down lets the first acceptance end the search.
    for (int32_t buses = 1024 / channels; buses >= 1; --buses)
        if (plugin.isChannelConfigSupported(in, out, buses)) return buses;
    return 0;
}

AAX_Result describeComponent(AAX_IEffectDescriptor* descriptor, PluginInterface& plugin, SpeakerMask in,
                             SpeakerMask out, int32_t buses) {
    AAX_IComponentDescriptor* component = descriptor->NewComponentDescriptor();
    if (component == nullptr) return AAX_ERROR_NULL_OBJECT;
    // A pair without input is declared with its output's stem on both sides, so None to Stereo
    // also takes the Stereo/Stereo branch further down.
    const AAX_EStemFormat inputStem = stemForMask(in != 0 ? in : out);
    const AAX_EStemFormat outputStem = stemForMask(out);
    const bool sideChain = plugin.getSideChainCount() > 0;

    component->AddAudioIn(kFieldAudioIn);
    // Either way slot 1 is registered, so the fields after it keep their indices. The renderer
    // reads the slot as an index only when the plug-in has side chains.
    if (sideChain)
        component->AddSideChainIn(kFieldSideChain);
    else
        component->AddPrivateData(kFieldSideChain, 4, AAX_ePrivateDataOptions_DefaultOptions);
    component->AddAudioOut(kFieldAudioOut);

    const int32_t outChannels = speakerCount(out);
    // Bus 1 is the main output added above. The renderer finds the channels of these further buses
    // after the main ones, in the same kFieldAudioOut pointer table.
    for (int32_t bus = 2; bus <= buses; ++bus) {
        char name[adapters::kChannelNameSize];
        auxOutputName(name, bus, outChannels);
        component->AddAuxOutputStem(kFieldAudioIn, outputStem, name);
    }

    component->AddAudioBufferLength(kFieldBufferLength);
    component->AddDataInPort(kFieldBypass, 4, AAX_eDataInPortType_Unbuffered);
    const int32_t parameters =
        std::clamp(plugin.getParameterCount(), 0, static_cast<int32_t>(kMaxParameterPorts));
    // All 1024 slots are filled, with ports first and placeholders after them, so the clock stays
    // at index 1029 whatever the parameter count. Parameters beyond 1024 get no port.
    for (int32_t i = 0; i < kMaxParameterPorts; ++i) {
        if (i < parameters)
            component->AddDataInPort(kFieldFirstParameter + i, 4, AAX_eDataInPortType_Unbuffered);
        else
            component->AddPrivateData(kFieldFirstParameter + i, 4, AAX_ePrivateDataOptions_DefaultOptions);
    }
    component->AddClock(kFieldClock);

    const int32_t midiInputs =
        std::clamp(plugin.getMidiInputCount(), 0, static_cast<int32_t>(kMaxMidiInputs));
    // The same clamp as in deliverMidi, which casts these slots to MIDI nodes. A placeholder must
    // therefore never sit below the plug-in's input count.
    for (int32_t i = 0; i < kMaxMidiInputs; ++i) {
        if (i < midiInputs) {
            char name[32];
            if (midiInputs > 1)
                std::snprintf(name, sizeof name, "%s %d", kProductShortestName, i + 1);
            else
                std::snprintf(name, sizeof name, "%s", kProductShortestName);
            component->AddMIDINode(kFieldFirstMidiInput + i, AAX_eMIDINodeType_LocalInput, name, 0xFFFF);
        } else {
            component->AddPrivateData(kFieldFirstMidiInput + i, 4, AAX_ePrivateDataOptions_DefaultOptions);
        }
    }
    component->AddMIDINode(kFieldTransport, AAX_eMIDINodeType_Transport, "Transport", 0xFFFF);
    // Eight bytes hold one 64-bit pointer: processProc reads the AaxWrapperParameters address from
    // here and skips the instance while it is null.
    component->AddPrivateData(kFieldOwner, 8, AAX_ePrivateDataOptions_DefaultOptions);

    AAX_IPropertyMap* properties = component->NewPropertyMap();
    if (properties == nullptr) return AAX_ERROR_NULL_OBJECT;
    properties->AddProperty(AAX_eProperty_ManufacturerID, kManufacturerCode);
    properties->AddProperty(AAX_eProperty_ProductID, kVstUniqueId);
    properties->AddProperty(AAX_eProperty_CanBypass, 1);
    properties->AddProperty(AAX_eProperty_InputStemFormat, inputStem);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, outputStem);
    if (sideChain) properties->AddProperty(AAX_eProperty_SupportsSideChainInput, 1);
    // Only the starting value, taken from the temporary plug-in; renderAudio reports a differing
    // latency later through the controller.
    properties->AddProperty(AAX_eProperty_LatencyContribution, plugin.getLatency());
    // Unsigned arithmetic: the None stem's bits reach the sign.
    const uint32_t in32 = static_cast<uint32_t>(inputStem), out32 = static_cast<uint32_t>(outputStem);
    // With a stem's index in its upper 16 bits, the output index lands in the low bits and the
    // input index from bit 8 up. Index 1 on both sides gives 0x101, so the identifier is
    // 0x7A617675 - 0x101 = 0x7A617574. Changing this formula changes the identifiers hosts know
    // the components by.
    const uint32_t nativeOffset = ((out32 >> 16) & 0xFFF) | ((in32 >> 8) & 0xF9F00);
    properties->AddProperty(AAX_eProperty_PlugInID_Native,
                            static_cast<int32_t>(static_cast<uint32_t>(kNativePluginIdBase) - nativeOffset));

    // Stereo to Stereo names three related plug-ins that differ only in the last identifier of the
    // triad; other pairs carry one computed RTAS identifier instead.
    if (inputStem == AAX_eStemFormat_Stereo && outputStem == AAX_eStemFormat_Stereo) {
        const AAX_SPlugInIdentifierTriad legacy[3] = {
            {static_cast<AAX_CTypeID>(kManufacturerCode), static_cast<AAX_CTypeID>(kVstUniqueId),
             static_cast<AAX_CTypeID>(kAaxPluginType)},
            {static_cast<AAX_CTypeID>(kManufacturerCode), static_cast<AAX_CTypeID>(kVstUniqueId),
             0x7A617269},  // 'zari'
            {static_cast<AAX_CTypeID>(kManufacturerCode), static_cast<AAX_CTypeID>(kVstUniqueId),
             0x766F7661},  // 'vova'
        };
        properties->AddPropertyWithIDArray(AAX_eProperty_Related_Native_Plugin_List, legacy, 3);
    } else {
        // Input index in the second byte, output index in the lowest: input 0 with output 1 gives
        // offset 1, hence kManufacturerCode - 1.
        const uint32_t legacyOffset = static_cast<uint32_t>(legacyStemIndex(inputStem)) << 8 |
                                      static_cast<uint32_t>(legacyStemIndex(outputStem));
        properties->AddProperty(
            AAX_eProperty_PlugInID_RTAS,
            static_cast<int32_t>(static_cast<uint32_t>(kManufacturerCode) - legacyOffset));
    }

    // The null arguments mean no instance initialisation procedure, no background procedure and no
    // interest in the returned procedure ID.
    component->AddProcessProc_Native(&processProc, properties, nullptr, nullptr, nullptr);
    descriptor->AddComponent(component);
    return AAX_SUCCESS;
}

AAX_Result describeEffect(AAX_ICollection* collection, AAX_CCreateEffectGUIProc makeGui) {
    if (collection == nullptr) return AAX_ERROR_NULL_OBJECT;
    // Longest first, names of one length in their order: an insertion sort, stable and in place.
    std::array<const char*, 3> names = {kProductName, kProductShorterName, kProductShortestName};
    for (std::size_t i = 1; i < names.size(); ++i)
        for (std::size_t j = i; j > 0 && std::strlen(names[j - 1]) < std::strlen(names[j]); --j)
            std::swap(names[j - 1], names[j]);

    collection->SetManufacturerName(kVendorName);
    for (const char* name : names) collection->AddPackageName(name);
    collection->SetPackageVersion(static_cast<uint32_t>(kVersionNumber));

    AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
    if (descriptor == nullptr) return AAX_ERROR_NULL_OBJECT;
    for (const char* name : names) descriptor->AddName(name);
    descriptor->AddCategory(static_cast<uint32_t>(kAaxCategory));
    descriptor->AddProcPtr(reinterpret_cast<void*>(&newAaxWrapperParameters),
                           kAAX_ProcPtrID_Create_EffectParameters);
    if (makeGui != nullptr)
        descriptor->AddProcPtr(reinterpret_cast<void*>(makeGui), kAAX_ProcPtrID_Create_EffectGUI);

    // Lives only for the probing below and is destroyed on every return path. makePlugin turns an
    // exception into null, so none from the factory reaches the host.
    const std::unique_ptr<PluginInterface, PluginDeleter> plugin(makePlugin());
    if (!plugin) return AAX_ERROR_NULL_OBJECT;
    bool monoToMono = false, monoToStereo = false;
    // Describes (in, out, 1) once, for the mono pairs that the stereo one stands in for.
    auto describeOnce = [&](bool& flag, SpeakerMask in, SpeakerMask out, int32_t buses) -> AAX_Result {
        if (flag) return AAX_SUCCESS;
        flag = true;
        return describeComponent(descriptor, *plugin, in, out, buses);
    };
    // Table order matters: the Mono input row comes before the Stereo one, so a mono pair the
    // plug-in accepts itself is described with its own bus count first.
    for (const StemFormat& input : kStemFormats) {
        for (const StemFormat& output : kStemFormats) {
            const SpeakerMask in = input.mask, out = output.mask;
            if (out == 0) continue;
            const int32_t buses = acceptedBusCount(*plugin, in, out);
            if (buses == 0) continue;
            AAX_Result r = AAX_SUCCESS;
            if (in == kSpeakerMono && out == kSpeakerMono) {
                r = describeOnce(monoToMono, in, out, buses);
            } else if (in == kSpeakerMono && out == kSpeakerStereo) {
                r = describeOnce(monoToStereo, in, out, buses);
            } else {
                // A plug-in that takes Stereo to Stereo with one bus is also offered as Mono to
                // Mono and Mono to Stereo, even if it refused those masks. The renderer copes by
                // feeding the single input to both plug-in inputs. The flags prevent describing a
                // mono pair twice.
                if (in == kSpeakerStereo && out == kSpeakerStereo && buses == 1) {
                    r = describeOnce(monoToMono, kSpeakerMono, kSpeakerMono, 1);
                    if (r == AAX_SUCCESS) r = describeOnce(monoToStereo, kSpeakerMono, kSpeakerStereo, 1);
                }
                if (r == AAX_SUCCESS) r = describeComponent(descriptor, *plugin, in, out, buses);
            }
            if (r != AAX_SUCCESS) return r;
        }
    }
    return collection->AddEffect(kBundleIdentifier, descriptor);
}

}  // namespace vexo::aax
