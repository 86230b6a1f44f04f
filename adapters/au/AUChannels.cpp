// Channel configurations of the Audio Unit adapter: the table the host reads, the elements and
// their formats, and the configuration agreed with the plug-in at initialisation.
#include <algorithm>

#include "AUElements.h"
#include "AUWrapper.h"

namespace vexo::au {

namespace {

constexpr int32_t kMaxChannels = 8;
constexpr int32_t kMaxBusChannels = 1024;  // output buses times their channels

template <class Element>
Element* wrapperElement(AUScope& scope, AudioUnitElement index) {
    return static_cast<Element*>(scope.GetIOElement(index));
}

}  // namespace

bool AUWrapper::isSupported(SpeakerMask in, SpeakerMask out, int32_t buses) {
    return plugin_->isChannelConfigSupported(in, out, buses);
}

// Every candidate pair of sets with every bus count the plug-in accepts; the table lists each
// pair of channel counts once.
void AUWrapper::buildConfigurations() {
    auto addPair = [&](int32_t ins, int32_t outs) {
        for (int32_t i = 0; i < channelInfoCount_; ++i)
            if (channelInfo_[i].inChannels == ins && channelInfo_[i].outChannels == outs) return;
        if (channelInfoCount_ < kMaxChannelInfos)
            channelInfo_[channelInfoCount_++] = {static_cast<SInt16>(ins), static_cast<SInt16>(outs)};
    };
    auto hasPair = [&](int32_t ins, int32_t outs) {
        for (int32_t i = 0; i < channelInfoCount_; ++i)
            if (channelInfo_[i].inChannels == ins && channelInfo_[i].outChannels == outs) return true;
        return false;
    };

    const bool synth = plugin_->isSynth();
    if (hostKind_ == HostKind::Finale && synth) {
        // Finale sets up instruments only in the configuration they come in.
        ChannelConfig current{};
        plugin_->getChannelConfig(&current.input, &current.output, &current.outputBuses);
        configurations_.push_back(current);
        addPair(speakerCount(current.input), speakerCount(current.output) * current.outputBuses);
        return;
    }
    const int32_t firstInputs = synth ? 0 : 1, lastInputs = synth ? 0 : kMaxChannels;
    for (int32_t ins = firstInputs; ins <= lastInputs; ++ins)
        for (int32_t outs = 1; outs <= kMaxChannels; ++outs) {
            const int32_t maxBuses = kMaxBusChannels / outs;
            for (SpeakerMask in : speakerMasksForChannelCount(ins, hostKind_))
                for (SpeakerMask out : speakerMasksForChannelCount(outs, hostKind_))
                    for (int32_t buses = 1; buses <= maxBuses; ++buses)
                        if (isSupported(in, out, buses)) {
                            configurations_.push_back({in, out, buses});
                            addPair(ins, outs);
                        }
        }
    // A stereo effect also serves mono tracks, mono in and out or mono in and stereo out, by
    // running in stereo on the one input (see Initialize and the rendering).
    if (!synth && hasPair(2, 2)) {
        const bool stereo = isSupported(kSpeakerStereo, kSpeakerStereo, 1);
        if (!hasPair(1, 1)) {
            if (stereo) configurations_.push_back({kSpeakerMono, kSpeakerMono, 1});
            addPair(1, 1);
        }
        if (!hasPair(1, 2)) {
            if (stereo) configurations_.push_back({kSpeakerMono, kSpeakerStereo, 1});
            addPair(1, 2);
        }
    }
}

// Elements for the plug-in's current configuration, each with its format and layout.
void AUWrapper::setUpElements() {
    CreateElements();
    ChannelConfig current{};
    plugin_->getChannelConfig(&current.input, &current.output, &current.outputBuses);
    const int32_t sideChains = std::max(plugin_->getSideChainCount(), 0);
    const bool mainInput = speakerCount(current.input) > 0;
    Inputs().SetNumberOfElements(static_cast<UInt32>(sideChains + (mainInput ? 1 : 0)));
    Outputs().SetNumberOfElements(static_cast<UInt32>(std::max(current.outputBuses, 0)));

    auto configure = [](AUIOElement& element, SpeakerMask mask) {
        CAStreamBasicDescription format = element.GetStreamFormat();
        format.ChangeNumberChannels(static_cast<UInt32>(speakerCount(mask)), false);
        element.SetStreamFormat(format);
        AudioChannelLayout layout{};
        layout.mChannelLayoutTag = layoutTagForSpeakerMask(mask);
        element.SetAudioChannelLayout(layout);
    };
    UInt32 next = 0;
    if (mainInput) configure(*wrapperElement<AUWrapperInputElement>(Inputs(), next++), current.input);
    for (int32_t s = 0; s < sideChains; ++s)
        configure(*wrapperElement<AUWrapperInputElement>(Inputs(), next++),
                  plugin_->getSideChainArrangement());
    for (UInt32 o = 0; o < Outputs().GetNumberOfElements(); ++o)
        configure(*wrapperElement<AUWrapperOutputElement>(Outputs(), o), current.output);
}

UInt32 AUWrapper::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (outInfo != nullptr) *outInfo = channelInfo_;
    return static_cast<UInt32>(channelInfoCount_);
}

AUElement* AUWrapper::CreateElement(AudioUnitScope scope, AudioUnitElement element) {
    switch (scope) {
        case kAudioUnitScope_Input: return new AUWrapperInputElement(this, element);
        case kAudioUnitScope_Output: return new AUWrapperOutputElement(this, element);
        default: return AUMIDIEffectBase::CreateElement(scope, element);
    }
}

OSStatus AUWrapper::Initialize() {
    // The SDK's own set-up (its main elements); the checks below decide.
    AUMIDIEffectBase::Initialize();
    const OSStatus result = negotiateConfiguration();
    if (result != noErr) return result;

    const UInt32 maxFrames = GetMaxFramesPerSlice();
    plugin_->setSampleRate(static_cast<float>(outputSampleRate()));
    plugin_->setBlockSize(static_cast<int32_t>(maxFrames));
    plugin_->resume();

    // Rendering never allocates: the channel tables and the bypass delay are sized here for the
    // largest slice the host may render.
    int32_t sideChannels = 0;
    for (UInt32 s = 1; s < Inputs().GetNumberOfElements(); ++s)
        sideChannels += static_cast<int32_t>(GetInput(s)->NumberChannels());
    if (!router_.prepare(static_cast<int32_t>(maxFrames), plugin_->getInputCount() + sideChannels) ||
        !bypass_.prepare(plugin_->getInputCount(), plugin_->getLatency()))
        return kAudio_MemFullError;
    clearBypassDelay_.store(false, std::memory_order_relaxed);

    checkLatency();
    return noErr;
}

// Checks the elements' formats and layouts, and sets the plug-in's configuration and the
// channel-order maps rendering uses.
OSStatus AUWrapper::negotiateConfiguration() {
    const UInt32 inputElements = Inputs().GetNumberOfElements();
    const int32_t sideChains = std::max(plugin_->getSideChainCount(), 0);
    if (inputElements > static_cast<UInt32>(sideChains + (plugin_->isSynth() ? 0 : 1)))
        return kAudioUnitErr_FormatNotSupported;

    // Digital Performer gives output buses of different formats; others must agree.
    const UInt32 outputElements = Outputs().GetNumberOfElements();
    if (hostKind_ != HostKind::DigitalPerformer)
        for (UInt32 o = 1; o < outputElements; ++o)
            if (GetOutput(o)->GetStreamFormat() != GetOutput(0)->GetStreamFormat())
                return kAudioUnitErr_FormatNotSupported;

    // The set of an element's tag, when it has the element's channel count.
    auto maskOf = [](auto* element, SpeakerMask* mask) {
        *mask = speakerMaskForLayoutTag(element->layoutTag());
        return static_cast<UInt32>(speakerCount(*mask)) == element->NumberChannels();
    };
    SpeakerMask in = 0;
    ChannelMap inputMap = channelMapForLayoutTag(0);
    if (inputElements > 0) {
        auto* main = wrapperElement<AUWrapperInputElement>(Inputs(), 0);
        if (!maskOf(main, &in)) return kAudioUnitErr_FormatNotSupported;
        inputMap = channelMapForLayoutTag(main->layoutTag());
        for (UInt32 s = 1; s < inputElements; ++s) {
            SpeakerMask side = 0;
            if (!maskOf(wrapperElement<AUWrapperInputElement>(Inputs(), s), &side))
                return kAudioUnitErr_FormatNotSupported;
        }
    }
    auto* mainOut = wrapperElement<AUWrapperOutputElement>(Outputs(), 0);  // -10877 without one
    SpeakerMask out = 0;
    if (!maskOf(mainOut, &out)) return kAudioUnitErr_FormatNotSupported;
    int32_t buses = static_cast<int32_t>(outputElements);

    if (!isSupported(in, out, buses)) {
        if (out == 0) return kAudioUnitErr_FormatNotSupported;
        if (speakerCount(in) == 1 && buses == 1) {
            // A mono track on a stereo plug-in: it runs in stereo with the input on both sides.
            if (speakerCount(out) <= 2) out = kSpeakerStereo;
            if (!isSupported(kSpeakerStereo, out, 1)) return kAudioUnitErr_FormatNotSupported;
            in = kSpeakerStereo;
        } else {
            buses = 0;
            for (int32_t b = kMaxBusChannels / speakerCount(out); b >= 1 && buses == 0; --b)
                if (isSupported(in, out, b)) buses = b;
            if (buses == 0) return kAudioUnitErr_FormatNotSupported;
        }
    }
    plugin_->setChannelConfig(in, out, buses);
    inputMap_ = inputMap;
    outputMap_ = channelMapForLayoutTag(mainOut->layoutTag());
    return noErr;
}

}  // namespace vexo::au
