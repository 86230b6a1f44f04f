// Names the adapters give buses, pins and channel sets, the same in every host format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexo/PluginInterface.h"

namespace vexo::adapters {

// Room for any name below, terminator included.
constexpr std::size_t kChannelNameSize = 64;

// "<prefix><first>" for one channel, "<prefix><first>/<first+1>" for two, else
// "<prefix><first>-<last>". The prefix carries its own separator ("In ", "O").
void channelRangeName(char* out, std::size_t size, const char* prefix, int32_t first, int32_t count);

// The main input bus: "In 1", "In 1/2", "In 1-6".
void inputBusName(char* out, std::size_t size, int32_t channels);

// Output bus `bus` (from 1) of buses that have `channels` channels each: channels are counted
// across the buses, so two stereo buses read "Out 1/2" and "Out 3/4".
void outputBusName(char* out, std::size_t size, int32_t bus, int32_t channels);

// Side-chain bus `number` (from 1): "S/C 1 (Mono)".
void sideChainBusName(char* out, std::size_t size, int32_t number, SpeakerMask arrangement);

// Display name of a channel set ("Stereo", "5.1", ...); "Unknown" for a set without one.
const char* speakerArrangementName(SpeakerMask mask);

}  // namespace vexo::adapters
