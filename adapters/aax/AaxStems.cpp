// Stem formats, masks and channel-order maps.
#include "AaxStems.h"

namespace vexo::aax {

// Ties each AAX stem format to the speaker mask the plug-in understands and gives the channel
// order between the two. describeEffect walks the table as both input and output, so its order is
// also the order of the components, and Mono must stay ahead of Stereo there. Masks are unique,
// which lets stemForMask invert maskForStem.
const StemFormat kStemFormats[kStemFormatCount] = {
    {AAX_eStemFormat_None, 0},       {AAX_eStemFormat_Mono, 4},       {AAX_eStemFormat_Stereo, 3},
    {AAX_eStemFormat_LCR, 7},        {AAX_eStemFormat_LCRS, 263},     {AAX_eStemFormat_Quad, 51},
    {AAX_eStemFormat_5_0, 55},       {AAX_eStemFormat_5_1, 63},       {AAX_eStemFormat_6_0, 311},
    {AAX_eStemFormat_6_1, 319},      {AAX_eStemFormat_7_0_SDDS, 247}, {AAX_eStemFormat_7_1_SDDS, 255},
    {AAX_eStemFormat_7_0_DTS, 1591}, {AAX_eStemFormat_7_1_DTS, 1599},
};

SpeakerMask maskForStem(int32_t stem) {
    for (const StemFormat& f : kStemFormats)
        if (f.stem == stem) return f.mask;
    return 0;
}

// An unlisted mask yields None just as 0 does, so callers cannot tell them apart.
AAX_EStemFormat stemForMask(SpeakerMask mask) {
    if (mask == 0) return AAX_eStemFormat_None;
    for (const StemFormat& f : kStemFormats)
        if (f.mask == mask) return f.stem;
    return AAX_eStemFormat_None;
}

// Entry k is the stem position of the channel that comes k-th in mask order. For 5.1, entry 3 is
// 5: the LFE is fourth in the mask but last in the stem. Each table holds a full permutation of 0
// to 7, so eight entries are readable for any stem.
const int32_t* channelOrderMap(int32_t stem) {
    static const int32_t identity[] = {0, 1, 2, 3, 4, 5, 6, 7};
    static const int32_t lcr[] = {0, 2, 1, 3, 4, 5, 6, 7};
    static const int32_t s51[] = {0, 2, 1, 5, 3, 4, 6, 7};
    static const int32_t s60[] = {0, 2, 1, 3, 5, 4, 6, 7};
    static const int32_t s61[] = {0, 2, 1, 6, 3, 5, 4, 7};
    static const int32_t sdds70[] = {0, 4, 2, 5, 6, 1, 3, 7};
    static const int32_t sdds71[] = {0, 4, 2, 7, 5, 6, 1, 3};
    static const int32_t dts70[] = {0, 2, 1, 5, 6, 3, 4, 7};
    static const int32_t dts71[] = {0, 2, 1, 7, 5, 6, 3, 4};
    switch (stem) {
        case AAX_eStemFormat_LCR:
        case AAX_eStemFormat_LCRS:
        case AAX_eStemFormat_5_0: return lcr;
        case AAX_eStemFormat_5_1: return s51;
        case AAX_eStemFormat_6_0: return s60;
        case AAX_eStemFormat_6_1: return s61;
        case AAX_eStemFormat_7_0_SDDS: return sdds70;
        case AAX_eStemFormat_7_1_SDDS: return sdds71;
        case AAX_eStemFormat_7_0_DTS: return dts70;
        case AAX_eStemFormat_7_1_DTS: return dts71;
        default: return identity;  // Mono, Stereo, Quad, None
    }
}

}  // namespace vexo::aax
