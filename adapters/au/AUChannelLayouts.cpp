// The channel-set tables of the Audio Unit adapter.
#include "AUChannelLayouts.h"

#include <algorithm>

namespace vexo::au {

namespace {

using Tag = AudioChannelLayoutTag;

// Candidate sets per channel count, for any host and for Digital Performer.
constexpr SpeakerMask kMasks1[] = {0x4};
// In every row each mask has as many bits set as the row has channels: 0xC is two bits, 0x103 is
// three. The first mask of a row matters most, since Digital Performer's table takes only that
// one.
constexpr SpeakerMask kMasks2[] = {0x3, 0xC};
constexpr SpeakerMask kMasks3[] = {0x7, 0xB, 0x103};
constexpr SpeakerMask kMasks4[] = {0x33, 0xF, 0x10B, 0x107, 0x780000};
constexpr SpeakerMask kMasks5[] = {0x37, 0x10F, 0x3B};
constexpr SpeakerMask kMasks6[] = {0x3F, 0x137};
constexpr SpeakerMask kMasks7[] = {0x13F, 0xF7, 0x637, 0x6000037};
constexpr SpeakerMask kMasks8[] = {0xFF, 0x600003F, 0x6000137, 0x2D033};
// One set with no speakers, which is a valid answer for zero channels. It differs from an empty
// span, which means that the count is not supported.
constexpr SpeakerMask kNoChannels[] = {0};

// Indexed directly by channel count, 0 to 8. Another row here needs one in kDigitalPerformer and a
// wider range check in speakerMasksForChannelCount().
constexpr std::span<const SpeakerMask> kAnyHost[] = {kNoChannels, kMasks1, kMasks2, kMasks3, kMasks4,
                                                     kMasks5,     kMasks6, kMasks7, kMasks8};
// Digital Performer understands one set per count, the first of each row, and none of 3 or 5.
constexpr std::span<const SpeakerMask> kDigitalPerformer[] = {
    kNoChannels,
    std::span<const SpeakerMask>(kMasks1, 1),
    std::span<const SpeakerMask>(kMasks2, 1),
    {},
    std::span<const SpeakerMask>(kMasks4, 1),
    {},
    std::span<const SpeakerMask>(kMasks6, 1),
    std::span<const SpeakerMask>(kMasks7, 1),
    std::span<const SpeakerMask>(kMasks8, 1),
};

// One set with its primary tag and every tag that stands for it, in the order hosts see them.
struct LayoutRow {
    // The lookup key, unique within kRows. Every nonzero mask in the candidate lists above has a
    // row, so each set offered for a channel count also has a tag.
    SpeakerMask mask;
    // The tag reported when a single one is wanted. It need not be the first in tags: the row for
    // 0x37 lists MPEG_5_0_A first but has MPEG_5_0_B as primary.
    Tag primary;
    Tag tags[4];
    // How many entries of tags are real. The rest are zero and must not be read, because zero is
    // itself a Core Audio tag value.
    int count;
    // Has to agree with kDigitalPerformer: the rows set to true are exactly the first masks for 1,
    // 2, 4, 6, 7 and 8 channels.
    bool digitalPerformer;  // offered to Digital Performer (its first tag only)
};

// Read in both directions, from mask to tags and from tag to mask. A tag should therefore stand in
// one row only, as the search by tag stops at the first match.
constexpr LayoutRow kRows[] = {
    {0x4, kAudioChannelLayoutTag_Mono, {kAudioChannelLayoutTag_Mono}, 1, true},
    {0x3, kAudioChannelLayoutTag_Stereo, {kAudioChannelLayoutTag_Stereo}, 1, true},
    {0xC, kAudioChannelLayoutTag_AC3_1_0_1, {kAudioChannelLayoutTag_AC3_1_0_1}, 1, false},
    {0x7,
     kAudioChannelLayoutTag_MPEG_3_0_A,
     {kAudioChannelLayoutTag_MPEG_3_0_A, kAudioChannelLayoutTag_MPEG_3_0_B, kAudioChannelLayoutTag_AC3_3_0},
     3,
     false},
    {0xB, kAudioChannelLayoutTag_DVD_4, {kAudioChannelLayoutTag_DVD_4}, 1, false},
    {0x103, kAudioChannelLayoutTag_ITU_2_1, {kAudioChannelLayoutTag_ITU_2_1}, 1, false},
    {0x33,
     kAudioChannelLayoutTag_Quadraphonic,
     {kAudioChannelLayoutTag_Quadraphonic, kAudioChannelLayoutTag_ITU_2_2},
     2,
     true},
    {0xF,
     kAudioChannelLayoutTag_DVD_10,
     {kAudioChannelLayoutTag_DVD_10, kAudioChannelLayoutTag_AC3_3_0_1},
     2,
     false},
    {0x10B,
     kAudioChannelLayoutTag_DVD_5,
     {kAudioChannelLayoutTag_DVD_5, kAudioChannelLayoutTag_AC3_2_1_1},
     2,
     false},
    {0x107,
     kAudioChannelLayoutTag_MPEG_4_0_A,
     {kAudioChannelLayoutTag_MPEG_4_0_A, kAudioChannelLayoutTag_MPEG_4_0_B, kAudioChannelLayoutTag_AC3_3_1},
     3,
     false},
    {0x780000,
     kAudioChannelLayoutTag_Ambisonic_B_Format,
     {kAudioChannelLayoutTag_Ambisonic_B_Format},
     1,
     false},
    {0x37,
     kAudioChannelLayoutTag_MPEG_5_0_B,
     {kAudioChannelLayoutTag_MPEG_5_0_A, kAudioChannelLayoutTag_MPEG_5_0_B, kAudioChannelLayoutTag_MPEG_5_0_C,
      kAudioChannelLayoutTag_MPEG_5_0_D},
     4,
     false},
    {0x10F,
     kAudioChannelLayoutTag_DVD_11,
     {kAudioChannelLayoutTag_DVD_11, kAudioChannelLayoutTag_AC3_3_1_1},
     2,
     false},
    {0x3B,
     kAudioChannelLayoutTag_DVD_6,
     {kAudioChannelLayoutTag_DVD_6, kAudioChannelLayoutTag_DVD_18},
     2,
     false},
    {0x3F,
     kAudioChannelLayoutTag_MPEG_5_1_A,
     {kAudioChannelLayoutTag_MPEG_5_1_A, kAudioChannelLayoutTag_MPEG_5_1_B, kAudioChannelLayoutTag_MPEG_5_1_C,
      kAudioChannelLayoutTag_MPEG_5_1_D},
     4,
     true},
    {0x137,
     kAudioChannelLayoutTag_AudioUnit_6_0,
     {kAudioChannelLayoutTag_AudioUnit_6_0, kAudioChannelLayoutTag_AAC_6_0},
     2,
     false},
    {0x13F,
     kAudioChannelLayoutTag_MPEG_6_1_A,
     {kAudioChannelLayoutTag_MPEG_6_1_A, kAudioChannelLayoutTag_AAC_6_1},
     2,
     true},
    {0xF7,
     kAudioChannelLayoutTag_AudioUnit_7_0_Front,
     {kAudioChannelLayoutTag_AudioUnit_7_0_Front},
     1,
     false},
    {0x637, kAudioChannelLayoutTag_AudioUnit_7_0, {kAudioChannelLayoutTag_AudioUnit_7_0}, 1, false},
    {0x6000037, kAudioChannelLayoutTag_AAC_7_0, {kAudioChannelLayoutTag_AAC_7_0}, 1, false},
    {0xFF,
     kAudioChannelLayoutTag_MPEG_7_1_A,
     {kAudioChannelLayoutTag_MPEG_7_1_A, kAudioChannelLayoutTag_MPEG_7_1_B,
      kAudioChannelLayoutTag_Emagic_Default_7_1},
     3,
     true},
    {0x600003F, kAudioChannelLayoutTag_MPEG_7_1_C, {kAudioChannelLayoutTag_MPEG_7_1_C}, 1, false},
    {0x6000137, kAudioChannelLayoutTag_AAC_Octagonal, {kAudioChannelLayoutTag_AAC_Octagonal}, 1, false},
    {0x2D033, kAudioChannelLayoutTag_Cube, {kAudioChannelLayoutTag_Cube}, 1, false},
};

// The result points into the constant table, so it stays valid for the whole run. Null means no
// row, which includes mask 0.
const LayoutRow* rowOf(SpeakerMask mask) {
    for (const LayoutRow& row : kRows)
        if (row.mask == mask) return &row;
    return nullptr;
}

// Tags whose buffers do not come in ascending speaker order, with the first entries of their map.
struct OrderRow {
    Tag tag;
    // Entry j is the position in the host's buffers of the plug-in's channel j, counted in
    // speaker-bit order. MPEG_3_0_B comes as C L R, so L is at 1, R at 2 and C at 0, which gives
    // {1, 2, 0}.
    int32_t first[kChannelMapSize];
    // Channels from here on keep their own position, so a row only has to reach its last moved
    // channel. AudioUnit_7_0 has seven channels but lists five.
    int count;
};

// Each row is a permutation of 0 to count - 1. That must hold for new rows too, or two plug-in
// channels would share one host buffer while another went unused. MPEG_5_0_B comes as L R Ls Rs C,
// so C, third in speaker order, is taken from position 4.
constexpr OrderRow kOrders[] = {
    {kAudioChannelLayoutTag_MPEG_3_0_B, {1, 2, 0}, 3},
    {kAudioChannelLayoutTag_MPEG_4_0_B, {1, 2, 0}, 3},
    {kAudioChannelLayoutTag_MPEG_5_0_D, {1, 2, 0}, 3},
    {kAudioChannelLayoutTag_AAC_6_0, {1, 2, 0}, 3},
    {kAudioChannelLayoutTag_AAC_7_0, {1, 2, 0}, 3},
    {kAudioChannelLayoutTag_MPEG_5_0_B, {0, 1, 4, 2, 3}, 5},
    {kAudioChannelLayoutTag_DVD_18, {0, 1, 4, 2, 3}, 5},
    {kAudioChannelLayoutTag_AudioUnit_6_0, {0, 1, 4, 2, 3}, 5},
    {kAudioChannelLayoutTag_AudioUnit_7_0, {0, 1, 4, 2, 3}, 5},
    {kAudioChannelLayoutTag_AudioUnit_7_0_Front, {0, 1, 4, 2, 3}, 5},
    {kAudioChannelLayoutTag_MPEG_5_0_C, {0, 2, 1}, 3},
    {kAudioChannelLayoutTag_AC3_3_0, {0, 2, 1}, 3},
    {kAudioChannelLayoutTag_AC3_3_1, {0, 2, 1}, 3},
    {kAudioChannelLayoutTag_AC3_3_0_1, {0, 2, 1}, 3},
    {kAudioChannelLayoutTag_MPEG_5_1_B, {0, 1, 4, 5, 2, 3}, 6},
    {kAudioChannelLayoutTag_Emagic_Default_7_1, {0, 1, 4, 5, 2, 3}, 6},
    {kAudioChannelLayoutTag_MPEG_5_1_C, {0, 2, 1, 5, 3, 4}, 6},
    {kAudioChannelLayoutTag_MPEG_5_1_D, {1, 2, 0, 5, 3, 4}, 6},
    {kAudioChannelLayoutTag_MPEG_7_1_B, {3, 4, 0, 7, 5, 6, 1, 2}, 8},
    {kAudioChannelLayoutTag_AAC_6_1, {1, 2, 0, 6, 3, 4, 5}, 7},
    {kAudioChannelLayoutTag_AAC_Octagonal, {1, 2, 0, 3, 4, 7, 5, 6}, 8},
    {kAudioChannelLayoutTag_AC3_2_1_1, {0, 1, 3, 2}, 4},
    {kAudioChannelLayoutTag_AC3_3_1_1, {0, 2, 1, 4, 3}, 5},
};

}  // namespace

std::span<const SpeakerMask> speakerMasksForChannelCount(int32_t channels, HostKind host) {
    // Both tables have nine rows, so this check also keeps the index below in range.
    if (channels < 0 || channels > 8) return {};
    return host == HostKind::DigitalPerformer ? kDigitalPerformer[channels] : kAnyHost[channels];
}

// Gives the row's primary tag. A mask without a row, 0 included, gives the Unknown tag rather than
// an error.
AudioChannelLayoutTag layoutTagForSpeakerMask(SpeakerMask mask) {
    const LayoutRow* row = rowOf(mask);
    return row != nullptr ? row->primary : Tag{kAudioChannelLayoutTag_Unknown};
}

// The span refers to the constant table and needs no copy. For 0x3F most hosts get four tags and
// Digital Performer only MPEG_5_1_A; for 0x7 Digital Performer gets none.
std::span<const AudioChannelLayoutTag> layoutTagsForSpeakerMask(SpeakerMask mask, HostKind host) {
    const LayoutRow* row = rowOf(mask);
    if (row == nullptr) return {};
    if (host == HostKind::DigitalPerformer)
        return row->digitalPerformer ? std::span(row->tags, 1) : std::span<const Tag>{};
    return std::span(row->tags, static_cast<size_t>(row->count));
}

// The reverse lookup searches all tags of a row, not just the primary, so MPEG_5_0_A and
// MPEG_5_0_D both give 0x37. The channel order they differ in is lost here and has to come from
// channelMapForLayoutTag().
SpeakerMask speakerMaskForLayoutTag(AudioChannelLayoutTag tag) {
    for (const LayoutRow& row : kRows)
        if (std::find(row.tags, row.tags + row.count, tag) != row.tags + row.count) return row.mask;
    // Zero stands for an unknown tag, and is also the mask of the set without channels.
    return 0;
}

ChannelMap channelMapForLayoutTag(AudioChannelLayoutTag tag) {
    // Starts as the identity, which is the complete answer for tags already in speaker order and
    // for tags not in the table.
    ChannelMap map{0, 1, 2, 3, 4, 5, 6, 7};
    // No tag appears twice in kOrders, so at most one row is copied over the identity. DVD_18
    // gives 0 1 4 2 3 from its row, followed by the untouched 5 6 7.
    for (const OrderRow& row : kOrders)
        if (row.tag == tag) std::copy(row.first, row.first + row.count, map.begin());
    return map;
}

}  // namespace vexo::au
