// The adapter's elements: names, layout tags and the formats a configuration allows.
#include "AUElements.h"

#include <algorithm>
#include <cstdint>

#include "AUWrapper.h"
#include "common/ChannelNames.h"
#include "corefoundation/CFHolder.h"
#include "corefoundation/CFString.h"

namespace vexo::au {

namespace {

SpeakerMask sideOf(const AUWrapper::ChannelConfig& config, bool input) {
    return input ? config.input : config.output;
}

}  // namespace

template <class Base, bool kInput>
WrapperElement<Base, kInput>::WrapperElement(AUWrapper* owner, AudioUnitElement index)
    : Base(owner), owner_(owner), index_(index) {
    // Stereo is only the starting tag; SetStreamFormat replaces it, whether or not it accepts the
    // format.
    layout_.mChannelLayoutTag = kAudioChannelLayoutTag_Stereo;
}

// Compares whole speaker sets, not channel counts, so a different arrangement with the same number
// of channels does not match.
template <class Base, bool kInput>
bool WrapperElement<Base, kInput>::configured(SpeakerMask mask) const {
    for (const auto& config : owner_->configurations())
        if (sideOf(config, kInput) == mask) return true;
    return false;
}

template <class Base, bool kInput>
OSStatus WrapperElement<Base, kInput>::SetStreamFormat(const CAStreamBasicDescription& format) {
    Base::SetStreamFormat(format);

    // Channels are counted across the elements of the scope: input 1 of a stereo pair is "In 3/4".
    const int64_t n = format.NumberChannels();
    // The sum is done in 64 bits because the index comes from outside. With n = 6 and index 1,
    // first is 7 and the last channel 12; a range ending past INT32_MAX leaves the old name in
    // place.
    const int64_t first = n * index_ + 1;
    if (first + n - 1 <= INT32_MAX) {
        char name[adapters::kChannelNameSize];
        adapters::channelRangeName(name, sizeof name, kInput ? "In " : "Out ", static_cast<int32_t>(first),
                                   static_cast<int32_t>(n));
        vexo::cf::Holder<CFStringRef> text(CFStringCreateWithCString(nullptr, name, kCFStringEncodingASCII));
        this->SetName(text.get());
    }

    // The first match in configuration order wins and overwrites a layout set earlier through
    // SetAudioChannelLayout, so a layout has to be chosen after the format.
    for (const auto& config : owner_->configurations()) {
        const SpeakerMask mask = sideOf(config, kInput);
        if (speakerCount(mask) == n) {
            layout_.mChannelLayoutTag = layoutTagForSpeakerMask(mask);
            return noErr;
        }
    }
    // The base already holds the refused format, so the layout still has to describe it. Capping
    // at 9 keeps the cast in range; with no candidate, the tag carries the channel count in its
    // low 16 bits.
    const auto candidates =
        speakerMasksForChannelCount(static_cast<int32_t>(std::min<int64_t>(n, 9)), owner_->hostKind());
    layout_.mChannelLayoutTag = !candidates.empty()
                                    ? layoutTagForSpeakerMask(candidates.front())
                                    : (kAudioChannelLayoutTag_Unknown | static_cast<UInt32>(n & 0xFFFF));
    return kAudioUnitErr_FormatNotSupported;
}

template <class Base, bool kInput>
UInt32 WrapperElement<Base, kInput>::GetChannelLayoutTags(AudioChannelLayoutTag* outTags) {
    // Tags are gathered locally first, so a null outTags still yields the count. Configurations
    // that share a set on this side add its tags once, and tags beyond the array's capacity are
    // dropped.
    AudioChannelLayoutTag tags[AUWrapper::kMaxChannelInfos];
    UInt32 count = 0;
    for (const auto& config : owner_->configurations())
        for (AudioChannelLayoutTag tag : layoutTagsForSpeakerMask(sideOf(config, kInput), owner_->hostKind()))
            if (count < AUWrapper::kMaxChannelInfos && std::find(tags, tags + count, tag) == tags + count)
                tags[count++] = tag;
    if (outTags != nullptr) std::copy(tags, tags + count, outTags);
    return count;
}

template <class Base, bool kInput>
UInt32 WrapperElement<Base, kInput>::GetAudioChannelLayout(AudioChannelLayout* outLayout,
                                                           Boolean& outWritable) {
    if (outLayout != nullptr) *outLayout = layout_;
    outWritable = true;
    return sizeof(AudioChannelLayout);
}

template <class Base, bool kInput>
OSStatus WrapperElement<Base, kInput>::SetAudioChannelLayout(const AudioChannelLayout& layout) {
    // Both checks come before the assignment, so a refused layout leaves the current one
    // untouched.
    const SpeakerMask mask = speakerMaskForLayoutTag(layout.mChannelLayoutTag);
    if (static_cast<UInt32>(speakerCount(mask)) != this->NumberChannels() || !configured(mask))
        return kAudioUnitErr_FormatNotSupported;
    // The host's own tag is stored rather than one derived from the mask, since several tags can
    // stand for one set.
    layout_.mChannelLayoutTag = layout.mChannelLayoutTag;
    return noErr;
}

// The member definitions are in this source file, so other files link against these two
// instantiations; another base or side needs its own line here.
template class WrapperElement<AUInputElement, true>;
template class WrapperElement<AUOutputElement, false>;

}  // namespace vexo::au
