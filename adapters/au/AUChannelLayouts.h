// Translation between the plug-in's SpeakerMask channel sets and Core Audio channel-layout tags,
// the candidate sets per channel count, and the channel-order map of each tag.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "audiotoolbox/CoreAudioTypes.h"
#include "vexo/PluginInterface.h"

namespace vexo::au {

// How the adapter adapts to a host it knows to need it.
enum class HostKind : int32_t { Other = 0, DigitalPerformer = 1, Finale = 2 };

// The candidate sets of `channels` channels (1 to 8; 0 gives the empty set), in the order they are
// offered. Digital Performer gets one set per count it understands, and none for 3 and 5.
std::span<const SpeakerMask> speakerMasksForChannelCount(int32_t channels, HostKind host);

// The one tag a set is announced with; kAudioChannelLayoutTag_Unknown for a set without one.
AudioChannelLayoutTag layoutTagForSpeakerMask(SpeakerMask mask);

// Every tag that stands for the set, in the order hosts are offered them; Digital Performer is offered
// only the first tag of the sets it understands.
std::span<const AudioChannelLayoutTag> layoutTagsForSpeakerMask(SpeakerMask mask, HostKind host);

// The set a tag stands for; 0 for a tag no set has.
SpeakerMask speakerMaskForLayoutTag(AudioChannelLayoutTag tag);

// For each plug-in channel k (the set's speakers in ascending bit order), the host buffer that
// holds it when the host's buffers come in the tag's own order.
constexpr int32_t kChannelMapSize = 8;
using ChannelMap = std::array<int32_t, kChannelMapSize>;
ChannelMap channelMapForLayoutTag(AudioChannelLayoutTag tag);

}  // namespace vexo::au
