// VST2 speaker arrangements: the type and mask tables, the candidate layouts, arrangement
// negotiation with the host and the pin properties.
#include <cstdio>

#include "VST2WrapperEffect.h"
#include "vst2/Strings.h"

namespace vexo::vst2 {

namespace {

// Converts between VST2 speaker arrangements and the toolkit's speaker masks, and settles a
// channel configuration between host and plug-in. setSpeakerArrangement turns the host's two
// records into masks and asks the plug-in about them; adoptArrangement then applies the accepted
// configuration and stores the host's records. The pin properties and getSpeakerArrangement read
// those stored records, so they can differ from what the plug-in runs. candidateLayouts stands
// apart and lists the masks for a channel count.
struct TypeMask {
    VstInt32 type;
    SpeakerMask mask;
};

// Each speaker is one bit, so a mask's bit count is its channel count: 0x3F has six bits for 5.1.
// No type or mask appears twice, which lets the two lookups below undo each other for every row.
constexpr TypeMask kArrangements[] = {
    {kSpeakerArrEmpty, 0},       {kSpeakerArrMono, 4},        {kSpeakerArrStereo, 3},
    {kSpeakerArr30Cine, 0x7},    {kSpeakerArr30Music, 0x103}, {kSpeakerArr31Cine, 0xF},
    {kSpeakerArr31Music, 0x10B}, {kSpeakerArr40Cine, 0x107},  {kSpeakerArr40Music, 0x33},
    {kSpeakerArr41Cine, 0x10F},  {kSpeakerArr41Music, 0x3B},  {kSpeakerArr50, 0x37},
    {kSpeakerArr51, 0x3F},       {kSpeakerArr60Cine, 0x137},  {kSpeakerArr60Music, 0x633},
    {kSpeakerArr61Cine, 0x13F},  {kSpeakerArr61Music, 0x63B}, {kSpeakerArr70Cine, 0xF7},
    {kSpeakerArr70Music, 0x637}, {kSpeakerArr71Cine, 0xFF},   {kSpeakerArr71Music, 0x63F},
    {kSpeakerArr80Cine, 0x1F7},  {kSpeakerArr80Music, 0x737}, {kSpeakerArr81Cine, 0x1FF},
    {kSpeakerArr81Music, 0x73F}, {kSpeakerArr102, 0x6F03F},
};

// The lists regroup the table's masks by bit count; 0x10F, 0x3B and 0x37 all have five. A mask
// added to the table belongs in the matching list as well.
constexpr SpeakerMask kLayouts0[] = {0};
constexpr SpeakerMask kLayouts1[] = {4};
constexpr SpeakerMask kLayouts2[] = {3};
constexpr SpeakerMask kLayouts3[] = {0x7, 0x103};
constexpr SpeakerMask kLayouts4[] = {0xF, 0x10B, 0x107, 0x33};
constexpr SpeakerMask kLayouts5[] = {0x10F, 0x3B, 0x37};
constexpr SpeakerMask kLayouts6[] = {0x3F, 0x137, 0x633};
constexpr SpeakerMask kLayouts7[] = {0x13F, 0x63B, 0xF7, 0x637};
constexpr SpeakerMask kLayouts8[] = {0xFF, 0x63F, 0x1F7, 0x737};
constexpr SpeakerMask kLayouts9[] = {0x1FF, 0x73F};
constexpr SpeakerMask kLayouts12[] = {0x6F03F};

template <std::size_t N>
constexpr LayoutList list(const SpeakerMask (&masks)[N]) {
    return {masks, static_cast<int32_t>(N)};
}

// The plug-in may take more than the host declared for the pin's arrangement; a label names the
// pin's own channel numbers, so the copy is cut to what fits.
void pinLabels(VstPinProperties* properties, const char* longPrefix, const char* shortPrefix, VstInt32 index,
               VstInt32 channels) {
    const int n = index + 1;
    char shortLabel[kVstMaxLabelLen];
    if (channels == 1) {
        std::snprintf(properties->label, sizeof properties->label, "%s %d", longPrefix, n);
        std::snprintf(shortLabel, sizeof shortLabel, "%s%d", shortPrefix, n);
    } else if (channels == 2) {
        std::snprintf(properties->label, sizeof properties->label, "%s %d/%d", longPrefix, n, index + 2);
        std::snprintf(shortLabel, sizeof shortLabel, "%s%d/%d", shortPrefix, n, index + 2);
    } else {
        // The range starts at the pin and spans the arrangement's channel count: index 2 with 6
        // channels gives "In 3-8", and "I3-8" as the short form.
        std::snprintf(properties->label, sizeof properties->label, "%s %d-%d", longPrefix, n,
                      index + channels);
        std::snprintf(shortLabel, sizeof shortLabel, "%s%d-%d", shortPrefix, n, index + channels);
    }
    vstCopyString(properties->shortLabel, shortLabel, kVstMaxShortLabelLen - 1);
}

}  // namespace

SpeakerMask toToolkitLayoutFromVst2(const VstSpeakerArrangement& arrangement) {
    for (const TypeMask& entry : kArrangements)
        if (entry.type == arrangement.type) return entry.mask;
    // An unlisted type keeps only the parity of its channel count: 5 channels become mono, 6
    // become stereo. The mask can therefore hold fewer speakers than the host declared.
    return arrangement.numChannels % 2 != 0 ? kSpeakerMono : kSpeakerStereo;
}

VstInt32 toVst2ArrangementType(SpeakerMask mask) {
    for (const TypeMask& entry : kArrangements)
        if (entry.mask == mask) return entry.type;
    // The same parity rule in the other direction: an unlisted mask of ten speakers is reported as
    // stereo.
    return speakerCount(mask) % 2 != 0 ? kSpeakerArrMono : kSpeakerArrStereo;
}

LayoutList candidateLayouts(int32_t channels) {
    switch (channels) {
        case 0: return list(kLayouts0);
        case 1: return list(kLayouts1);
        case 2: return list(kLayouts2);
        case 3: return list(kLayouts3);
        case 4: return list(kLayouts4);
        case 5: return list(kLayouts5);
        case 6: return list(kLayouts6);
        case 7: return list(kLayouts7);
        case 8: return list(kLayouts8);
        case 9: return list(kLayouts9);
        case 12: return list(kLayouts12);
        // Counts that no table row has, such as 10 or 11, give an empty list with a null pointer,
        // so callers must go by the length.
        default: return {nullptr, 0};
    }
}

bool VST2WrapperEffect::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
    if (input == nullptr || output == nullptr) return false;
    const SpeakerMask in = toToolkitLayoutFromVst2(*input);
    const SpeakerMask out = toToolkitLayoutFromVst2(*output);
    const int32_t outChannels = speakerCount(out);
    // Bus counts are tried from the largest that fits kMaxChannels down to 0, and the first one
    // accepted wins. A stereo output starts at half of kMaxChannels. An empty output mask skips
    // the division and asks about 0 buses only.
    for (int32_t b = outChannels > 0 ? adapters::ChannelRouter::kMaxChannels / outChannels : 0; b >= 0; --b)
        if (plugin->isChannelConfigSupported(in, out, b)) return adoptArrangement(in, out, b, input, output);
    // A mono host input on a plug-in that wants stereo: the one channel feeds both inputs.
    if (speakerCount(in) == 1 && outChannels >= 1) {
        // Mono and stereo outputs both become stereo here, while three or more channels stay as
        // the host asked. Mono in and mono out is thus retried as stereo in and stereo out with
        // one bus.
        const SpeakerMask wider = outChannels >= 3 ? out : kSpeakerStereo;
        if (plugin->isChannelConfigSupported(kSpeakerStereo, wider, 1))
            return adoptArrangement(kSpeakerStereo, wider, 1, input, output);
    }
    // A refusal leaves the stored records and the buffers as they were.
    return false;
}

// Keeps the host's own records (not the configuration the plug-in took), as hosts read them back.
bool VST2WrapperEffect::adoptArrangement(SpeakerMask in, SpeakerMask out, int32_t buses,
                                         const VstSpeakerArrangement* input,
                                         const VstSpeakerArrangement* output) {
    plugin->setChannelConfig(in, out, buses);
    // A mono input record is kept even when the plug-in took stereo; processReplacing sees its
    // single channel and fans the host's first input out.
    matchArrangement(&inputArrangement, input);
    matchArrangement(&outputArrangement, output);
    // Must follow setChannelConfig, because prepareBuffers sizes the router by the plug-in's
    // current input count.
    prepareBuffers(getBlockSize());
    return true;
}

bool VST2WrapperEffect::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
    *input = inputArrangement;
    *output = outputArrangement;
    return true;
}

bool VST2WrapperEffect::getInputProperties(VstInt32 index, VstPinProperties* properties) {
    return pinProperties(index, properties, true);
}

bool VST2WrapperEffect::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    return pinProperties(index, properties, false);
}

// Numbers follow the pin, not a pair or a bus: in a stereo arrangement pin 1 reads "In 2/3".
bool VST2WrapperEffect::pinProperties(VstInt32 index, VstPinProperties* properties, bool input) {
    const VstInt32 pins = input ? getAeffect()->numInputs : getAeffect()->numOutputs;
    const VstSpeakerArrangement* arrangement = input ? inputArrangement : outputArrangement;
    // The index is checked against the effect's pin count, not the arrangement's channels, so a
    // pin past the arrangement still gets properties. The record is null until an arrangement has
    // been stored.
    if (properties == nullptr || index < 0 || index >= pins || arrangement == nullptr) return false;
    const VstInt32 channels = arrangement->numChannels;
    properties->flags = kVstPinIsActive;
    // In a two-channel arrangement every pin gets the stereo flag, not just the first of a pair.
    if (channels == 2) properties->flags |= kVstPinIsStereo;
    pinLabels(properties, input ? "In" : "Out", input ? "I" : "O", index, channels);
    properties->flags |= kVstPinUseSpeaker;
    properties->arrangementType = arrangement->type;
    return true;
}

}  // namespace vexo::vst2
