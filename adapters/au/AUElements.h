// The adapter's input and output elements: each names itself from its format, keeps the channel
// layout its host chose, and accepts only formats and layouts of a supported configuration.
#pragma once

#include "AUChannelLayouts.h"
#include "audiounit/AUInputElement.h"
#include "audiounit/AUOutputElement.h"

namespace vexo::au {

class AUWrapper;

// What the two element kinds share; `kInput` picks the configurations' input or output side.
template <class Base, bool kInput>
class WrapperElement : public Base {
public:
    WrapperElement(AUWrapper* owner, AudioUnitElement index);

    // Takes the format (kept even when refused), names the element ("In 1/2", "Out 7-12") and
    // picks the layout of the first configuration with that many channels; -10868 when there is
    // none.
    OSStatus SetStreamFormat(const CAStreamBasicDescription& format) override;
    // The tags of every configuration's set on this side, each once.
    UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* outTags) override;
    UInt32 GetAudioChannelLayout(AudioChannelLayout* outLayout, Boolean& outWritable) override;
    // Only the tag counts; -10868 unless its set has the element's channel count and belongs to a
    // configuration.
    OSStatus SetAudioChannelLayout(const AudioChannelLayout& layout) override;

    AudioChannelLayoutTag layoutTag() const { return layout_.mChannelLayoutTag; }

private:
    bool configured(SpeakerMask mask) const;

    AUWrapper* const owner_;
    const AudioUnitElement index_;
    AudioChannelLayout layout_{};  // all zero but the tag
};

class AUWrapperInputElement final : public WrapperElement<AUInputElement, true> {
public:
    using WrapperElement::WrapperElement;
};

class AUWrapperOutputElement final : public WrapperElement<AUOutputElement, false> {
public:
    using WrapperElement::WrapperElement;
};

}  // namespace vexo::au
