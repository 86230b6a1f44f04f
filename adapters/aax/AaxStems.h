// The 14 AAX stem formats the adapter knows, their speaker masks and channel-order maps; shared by
// the effect description and the data model.
#pragma once

#include <cstdint>

#include "aax/Types.h"
#include "vexo/PluginInterface.h"

namespace vexo::aax {

struct StemFormat {
    AAX_EStemFormat stem;
    SpeakerMask mask;  // 0 for None
};

// In the order the description searches them.
constexpr int32_t kStemFormatCount = 14;
extern const StemFormat kStemFormats[kStemFormatCount];

// The mask of a stem format; 0 for None and for a format outside the table.
SpeakerMask maskForStem(int32_t stem);
// The stem format of a mask; None for a mask outside the table.
AAX_EStemFormat stemForMask(SpeakerMask mask);

// Channels of a stem format: its lower 12 bits.
inline int32_t stemChannels(int32_t stem) {
    return static_cast<int32_t>(static_cast<uint32_t>(stem) & 0xFFF);
}
// Its format index: bits 16 to 27.
inline int32_t stemIndex(int32_t stem) {
    return static_cast<int32_t>((static_cast<uint32_t>(stem) >> 16) & 0xFFF);
}

// The host channel that plug-in channel j takes, for j below 8: the plug-in's channels follow
// the speaker-bit order, a host's stem its own order (L C R for LCR, for example).
constexpr int32_t kChannelMapSize = 8;
const int32_t* channelOrderMap(int32_t stem);

}  // namespace vexo::aax
