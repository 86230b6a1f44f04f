// Bus, pin and channel-set names shared by the host format adapters.
#include "common/ChannelNames.h"

#include <cstdio>

namespace vexo::adapters {

void channelRangeName(char* out, std::size_t size, const char* prefix, int32_t first, int32_t count) {
    // A zero size leaves no room even for the terminator, so nothing is written. Otherwise
    // snprintf cuts a long name to fit and still terminates it.
    if (out == nullptr || size == 0) return;
    if (prefix == nullptr) prefix = "";
    // The last number is first + count - 1, so first 3 with count 4 reads "3-6".
    if (count == 1)
        std::snprintf(out, size, "%s%d", prefix, first);
    else if (count == 2)
        std::snprintf(out, size, "%s%d/%d", prefix, first, first + 1);
    else
        std::snprintf(out, size, "%s%d-%d", prefix, first, first + count - 1);
}

void inputBusName(char* out, std::size_t size, int32_t channels) {
    channelRangeName(out, size, "In ", 1, channels);
}

// Assumes that the buses before this one have the same width: bus 3 of 6-channel buses starts at
// (3 - 1) * 6 + 1 = 13 and reads "Out 13-18".
void outputBusName(char* out, std::size_t size, int32_t bus, int32_t channels) {
    channelRangeName(out, size, "Out ", (bus - 1) * channels + 1, channels);
}

void sideChainBusName(char* out, std::size_t size, int32_t number, SpeakerMask arrangement) {
    if (out == nullptr || size == 0) return;
    // The lookup falls back to "Unknown" and never returns null, so its result can go straight to
    // %s.
    std::snprintf(out, size, "S/C %d (%s)", number, speakerArrangementName(arrangement));
}

const char* speakerArrangementName(SpeakerMask mask) {
    struct Entry {
        SpeakerMask mask;
        const char* name;
    };
    // Masks combine one bit per speaker: 0x37 with the LFE bit 8 added is 0x3F, "5.1". The names
    // are string literals, so callers may keep the returned pointer and must not free it.
    static constexpr Entry kNames[] = {
        {0, "Empty"},
        {4, "Mono"},
        {3, "Stereo"},
        {7, "LRC"},
        {0xB, "Stereo + LFE"},
        {0xC, "Mono + LFE"},
        {0xF, "LRC + LFE"},
        {0x33, "Quadro"},
        {0x37, "5.0"},
        {0x3B, "Quadro + LFE"},
        {0x3F, "5.1"},
        {0xF7, "7.0 Cine"},
        {0xFF, "7.1 Cine"},
        {0x103, "LRS"},
        {0x107, "LRCS"},
        {0x10B, "LRS + LFE"},
        {0x10F, "LRCS + LFE"},
        {0x137, "6.0 Cine"},
        {0x13F, "6.1 Cine"},
        {0x1F7, "8.0 Cine"},
        {0x1FF, "8.1 Cine"},
        {0x633, "6.0 Music"},
        {0x637, "7.0 Music"},
        {0x63B, "6.1 Music"},
        {0x63F, "7.1 Music"},
        {0x737, "8.0 Music"},
        {0x73F, "8.1 Music"},
        {0x93F, "7.1 Top Center"},
        {0x213F, "7.1 Top Front"},
        {0x503F, "7.1 Top Stereo"},
        {0x2D033, "8.0 Cube"},
        {0x6F03F, "10.2"},
        {0x6F0FF, "12.2"},
        {0x780000, "B-Format"},
        {0x180003F, "7.1 Top Side"},
        {0x6000037, "7.0 Back"},
        {0x600003F, "7.1 Back"},
        {0x6000137, "8.0 Back"},
    };
    // Only the whole mask matches, so a set with one speaker more or less than an entry does not
    // get that entry's name.
    for (const Entry& e : kNames)
        if (e.mask == mask) return e.name;
    return "Unknown";
}

}  // namespace vexo::adapters
