// A small MIDI effect on the SDK base classes, for driving the bases as a host would: a gain
// (global parameter 0) over channels 1-1, 2-2 and 1-2, recording what it is asked to do.
#pragma once

#include <algorithm>
#include <vector>

#include "audiounit/AUMIDIEffectBase.h"

namespace vexo::testing {

// Scales its input by a gain and keeps a record of the calls it receives, so that tests can
// inspect what the base classes passed on. Construction sets up the parameters, rendering reads
// the gain from them, and the MIDI handlers append to public vectors. The records are plain fields
// without locking, so read them only while no other thread drives the effect.
struct MidiMessage {
    UInt8 status, channel, data1, data2;
    UInt32 frame;
};

class FakeEffect : public AUMIDIEffectBase {
public:
    static constexpr OSType kType = 0x61756d66;          // 'aumf'
    static constexpr OSType kSubtype = 0x46616b65;       // 'Fake'
    static constexpr OSType kManufacturer = 0x5665786f;  // 'Vexo'
    static constexpr AudioUnitParameterID kGain = 0;
    static constexpr AudioUnitParameterID kMix = 1;

    explicit FakeEffect(AudioComponentInstance ci) : AUMIDIEffectBase(ci) {}

    // The base's own setup comes first. Ids 0 and 1 are then made available before the gain is
    // stored; Mix is given no value here.
    void PostConstructor() override {
        AUMIDIEffectBase::PostConstructor();
        Globals()->UseIndexedParameters(2);
        Globals()->SetParameter(kGain, 1.0f);
    }

    // The table is static because the caller keeps a pointer to it after the return. A null
    // outInfo asks for the count alone.
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override {
        static const AUChannelInfo table[] = {{1, 1}, {2, 2}, {1, 2}};
        if (outInfo != nullptr) *outInfo = table;
        return 3;
    }

    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                              AudioUnitParameterInfo& info) override {
        if (scope != kAudioUnitScope_Global || id > kMix) return kAudioUnitErr_InvalidParameter;
        info.cfNameString = id == kGain ? CFSTR("Gain") : CFSTR("Mix");
        info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                     kAudioUnitParameterFlag_HasCFNameString;
        info.minValue = 0;
        info.maxValue = 4;
        info.defaultValue = 1;
        return noErr;
    }

    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override {
        ++resets;
        return AUMIDIEffectBase::Reset(scope, element);
    }

    OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& in,
                                AudioBufferList& out, UInt32 frames) override {
        ++processCalls;
        lastInputBuffers = in.mNumberBuffers;
        // Read once per call, so a parameter change never splits a buffer.
        const float gain = Globals()->GetParameter(kGain);
        for (UInt32 ch = 0; ch < out.mNumberBuffers; ++ch) {
            // With one input and two outputs, channel 1 gives min(1, 0) = 0, so both outputs read
            // the same input. There must be at least one input buffer, as the subtraction is
            // unsigned.
            const float* src =
                static_cast<const float*>(in.mBuffers[std::min(ch, in.mNumberBuffers - 1)].mData);
            float* dst = static_cast<float*>(out.mBuffers[ch].mData);
            for (UInt32 i = 0; i < frames; ++i) dst[i] = src[i] * gain;
        }
        // Cleared because samples were written; a flag left set would tell the caller to treat
        // them as silence.
        flags &= ~kAudioUnitRenderAction_OutputIsSilence;
        return noErr;
    }

    int processCalls = 0;
    int resets = 0;
    UInt32 lastInputBuffers = 0;
    std::vector<MidiMessage> midi;
    std::vector<std::vector<UInt8>> sysex;

protected:
    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 d1, UInt8 d2, UInt32 frame) override {
        midi.push_back({status, channel, d1, d2, frame});
        return noErr;
    }
    OSStatus HandleSysEx(const UInt8* data, UInt32 length) override {
        // Copies the bytes, so the record does not depend on the caller's buffer.
        sysex.emplace_back(data, data + length);
        return noErr;
    }
};

}  // namespace vexo::testing
