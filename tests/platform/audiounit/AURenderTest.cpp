// Rendering through the SDK bases as a host does it: pulls from the host's render callback or a
// connected unit, bypass, render notifications, and render calls that must be refused.
#include <gtest/gtest.h>

#include <vector>

#include "TestHost.h"

namespace {

using vexo::testing::FakeEffect;
using vexo::testing::OutputList;
using vexo::testing::Source;
using vexo::testing::timeStamp;
using vexo::testing::Unit;

// Drives renders of a fake effect whose host source delivers sample values that equal their frame
// number, so an output value shows which frame, channel and gain it came from. Rig builds the
// usual chain of source, unit and formats and initialises it; tests then render slices and look at
// the buffers, at the calls the source received and at how often the effect processed. Render
// times have to advance between slices, because a repeated time is not rendered again.
std::vector<float> ramp(size_t n, float start, float step) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = start + step * static_cast<float>(i);
    return v;
}

// A unit with the formats, source and state a test needs, initialised.
struct Rig {
    // Formats and slice size come first, since they cannot be changed once the unit is
    // initialised.
    explicit Rig(UInt32 ins = 2, UInt32 outs = 2) {
        u.setFormat(kAudioUnitScope_Input, 0, 48000, ins);
        u.setFormat(kAudioUnitScope_Output, 0, 48000, outs);
        u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32{256});
        // Frame i is i on the first channel and -i on the second, so swapped or doubled channels
        // show in the sign.
        source.channels = {ramp(1024, 0, 1), ramp(1024, 0, -1)};
        EXPECT_EQ(source.attach(u.get()), noErr);
        EXPECT_EQ(AudioUnitInitialize(u.get()), noErr);
    }
    // A caller that does not care about the flags gets a local zero; one that does passes its own.
    OSStatus render(OutputList& out, UInt32 frames, Float64 sampleTime,
                    AudioUnitRenderActionFlags* flags = nullptr) {
        const AudioTimeStamp ts = timeStamp(sampleTime);
        AudioUnitRenderActionFlags none = 0;
        return AudioUnitRender(u.get(), flags != nullptr ? flags : &none, &ts, 0, frames, out.list());
    }
    Unit u;
    Source source;
};

TEST(AURender, PullsTheHostCallbackAndProcessesIntoTheHostsBuffers) {
    Rig rig;
    AudioUnitSetParameter(rig.u.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, 2.0f, 0);
    for (int slice = 0; slice < 3; ++slice) {
        OutputList out(2, 64);
        ASSERT_EQ(rig.render(out, 64, slice * 64.0), noErr);
        EXPECT_EQ(rig.source.lastBus, 0u);
        EXPECT_EQ(rig.source.lastFrames, 64u);
        EXPECT_EQ(rig.source.lastSampleTime, slice * 64.0);
        // The frame number runs on across slices: frame 5 of slice 2 is 2 * 64 + 5 = 133, so 266
        // is expected on the left and -266 on the right.
        for (UInt32 i = 0; i < 64; ++i) {
            ASSERT_EQ(out.channel(0)[i], 2.0f * static_cast<float>(slice * 64 + i));
            ASSERT_EQ(out.channel(1)[i], -2.0f * static_cast<float>(slice * 64 + i));
        }
    }
    EXPECT_EQ(rig.u.effect()->processCalls, 3);
}

TEST(AURender, SourcePointersAndUnitBuffersBothServe) {
    Rig rig;
    rig.source.ownPointers = true;  // the callback swaps in its own memory
    OutputList out(2, 32, false);   // and the host wants the unit's buffers back
    ASSERT_EQ(rig.render(out, 32, 0), noErr);
    ASSERT_NE(out.channel(0), nullptr);
    // The gain is left at its default, which passes samples unchanged, so frame 31 is 31.
    EXPECT_EQ(out.channel(0)[31], 31.0f);
    EXPECT_EQ(out.channel(1)[31], -31.0f);
}

TEST(AURender, MonoInputFeedsBothOutputsInProcessingAndBypass) {
    Rig rig(1, 2);
    OutputList out(2, 16);
    ASSERT_EQ(rig.render(out, 16, 0), noErr);
    // The effect sees a single input buffer even though it fills two outputs.
    EXPECT_EQ(rig.u.effect()->lastInputBuffers, 1u);
    EXPECT_EQ(out.channel(1)[5], 5.0f);

    rig.u.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32{1});
    // With bypass on, a gain of 3 must have no effect: the first sample is 16 and would be 48 if
    // it were processed.
    AudioUnitSetParameter(rig.u.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, 3.0f, 0);
    OutputList bypassed(2, 16);
    ASSERT_EQ(rig.render(bypassed, 16, 16), noErr);
    EXPECT_EQ(rig.u.effect()->processCalls, 1);  // bypass copies without processing
    EXPECT_EQ(bypassed.channel(0)[0], 16.0f);
    // The second slice starts at 16, so its frame 15 is 31, on the second channel as well.
    EXPECT_EQ(bypassed.channel(1)[15], 31.0f);
}

// A second render at the same time succeeds without pulling the source or processing, as when two
// consumers share one unit's output.
TEST(AURender, ATimeStampIsRenderedOnce) {
    Rig rig;
    OutputList first(2, 8), again(2, 8);
    rig.render(first, 8, 100);
    rig.render(again, 8, 100);
    EXPECT_EQ(rig.u.effect()->processCalls, 1);
    EXPECT_EQ(rig.source.calls, 1);
    AudioUnitReset(rig.u.get(), kAudioUnitScope_Global, 0);  // a reset forgets the last time
    rig.render(again, 8, 100);
    EXPECT_EQ(rig.u.effect()->processCalls, 2);
}

// One render call the unit must turn down, with the error expected both as its result and from the
// last-error property.
struct RefusedCase {
    const char* name;
    UInt32 buffers;
    UInt32 bytes;  // per buffer; 0 for the slice's size
    bool halfNull;
    UInt32 frames;
    OSStatus result;
};

class RefusedRender : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedRender, NeverProcessesAndRecordsTheError) {
    const RefusedCase& c = GetParam();
    Rig rig;
    // Room for 512 frames, so the case asking for 257 has real memory behind it and fails only on
    // the unit's limit.
    OutputList out(c.buffers, 512);
    // With 0 in the table the size is frames times 4, so 64 frames claim 256 bytes; the short case
    // claims 100.
    for (UInt32 b = 0; b < c.buffers; ++b)
        out.list()->mBuffers[b].mDataByteSize = c.bytes ? c.bytes : c.frames * 4;
    // One null buffer beside a real one is neither the host's memory nor a request for the unit's
    // own.
    if (c.halfNull) out.list()->mBuffers[1].mData = nullptr;
    EXPECT_EQ(rig.render(out, c.frames, 0), c.result);
    EXPECT_EQ(rig.u.effect()->processCalls, 0);
    OSStatus last = 0;
    rig.u.get(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0, &last);
    EXPECT_EQ(last, c.result);
    rig.u.get(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0, &last);
    EXPECT_EQ(last, noErr);  // reading clears it
}

// 257 is one more than the 256 the rig allows, and one buffer is one fewer than the two output
// channels.
INSTANTIATE_TEST_SUITE_P(
    Calls, RefusedRender,
    ::testing::Values(RefusedCase{"tooManyFrames", 2, 0, false, 257, kAudioUnitErr_TooManyFramesToProcess},
                      RefusedCase{"wrongBufferCount", 1, 0, false, 64, kAudio_ParamError},
                      RefusedCase{"tooFewBytes", 2, 100, false, 64, kAudio_ParamError},
                      RefusedCase{"halfNull", 2, 0, true, 64, kAudio_ParamError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AURender, BadSourcesAndStatesAreReportedNotRead) {
    {
        Unit u;  // not initialised
        OutputList out(2, 8);
        const AudioTimeStamp ts = timeStamp(0);
        // Null flags are accepted, so the error comes from the state; a null time stamp is refused
        // before the state is looked at.
        EXPECT_EQ(AudioUnitRender(u.get(), nullptr, &ts, 0, 8, out.list()), kAudioUnitErr_Uninitialized);
        EXPECT_EQ(AudioUnitRender(u.get(), nullptr, nullptr, 0, 8, out.list()), kAudio_ParamError);
    }
    {
        Rig rig;
        // An error from the host's callback must come out of the render unchanged.
        rig.source.answer = -1234;
        OutputList out(2, 8);
        EXPECT_EQ(rig.render(out, 8, 0), -1234);
        rig.source.answer = noErr;
        rig.source.nullFirstBuffer = true;  // answers success but leaves no data
        // Rendered at time 8, not 0, so the call cannot pass for a repeat of the failed one.
        EXPECT_EQ(rig.render(out, 8, 8), kAudio_ParamError);
        EXPECT_EQ(rig.u.effect()->processCalls, 0);
        // Two things are wrong here, the time stamp and the bus. The time stamp is reported first;
        // with a valid one, bus 2 gives the element error.
        EXPECT_EQ(AudioUnitRender(rig.u.get(), nullptr, nullptr, 2, 8, out.list()), kAudio_ParamError);
        const AudioTimeStamp ts = timeStamp(16);
        EXPECT_EQ(AudioUnitRender(rig.u.get(), nullptr, &ts, 2, 8, out.list()), kAudioUnitErr_InvalidElement);
    }
    {
        Unit u;  // initialised without any input
        AudioUnitInitialize(u.get());
        OutputList out(2, 8);
        const AudioTimeStamp ts = timeStamp(0);
        EXPECT_EQ(AudioUnitRender(u.get(), nullptr, &ts, 0, 8, out.list()), kAudioUnitErr_NoConnection);
    }
}

struct Notes {
    std::vector<AudioUnitRenderActionFlags> flags;
};

// Copies the flag word during the call, because it differs between the notification before the
// render and the one after it.
OSStatus note(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32, UInt32,
              AudioBufferList*) {
    static_cast<Notes*>(refCon)->flags.push_back(*flags);
    return noErr;
}

TEST(AURender, NotificationsSurroundEachRenderUntilRemoved) {
    Rig rig;
    Notes notes;
    ASSERT_EQ(AudioUnitAddRenderNotify(rig.u.get(), note, &notes), noErr);
    AudioUnitAddRenderNotify(rig.u.get(), note, &notes);  // the same pair once only
    OutputList out(2, 8);
    rig.render(out, 8, 0);
    ASSERT_EQ(notes.flags.size(), 2u);
    EXPECT_TRUE(notes.flags[0] & kAudioUnitRenderAction_PreRender);
    EXPECT_TRUE(notes.flags[1] & kAudioUnitRenderAction_PostRender);
    // A failed render is still surrounded by two notifications, entries 2 and 3, and the later one
    // carries the error flag.
    rig.source.answer = -5;
    rig.render(out, 8, 8);
    EXPECT_TRUE(notes.flags[3] & kAudioUnitRenderAction_PostRenderError);
    AudioUnitRemoveRenderNotify(rig.u.get(), note, &notes);
    rig.render(out, 8, 16);
    // The third render adds nothing to the four entries, so one removal is enough even after
    // adding the pair twice.
    EXPECT_EQ(notes.flags.size(), 4u);
}

TEST(AURender, AConnectedUnitFeedsTheNextOne) {
    // Declared before the downstream unit, so it is destroyed after the unit that pulls from it.
    Rig upstream;  // gain 2 over its host source
    AudioUnitSetParameter(upstream.u.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, 2.0f, 0);
    Unit downstream;
    downstream.setFormat(kAudioUnitScope_Output, 0, 48000, 2);
    AudioUnitConnection c{upstream.u.get(), 0, 0};
    ASSERT_EQ(downstream.set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, c), noErr);
    AudioStreamBasicDescription in{};
    downstream.get(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &in);
    EXPECT_EQ(in.mSampleRate, 48000);  // the input took the source's format
    AudioUnitSetParameter(downstream.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, 3.0f, 0);
    ASSERT_EQ(AudioUnitInitialize(downstream.get()), noErr);
    OutputList out(2, 32);
    const AudioTimeStamp ts = timeStamp(0);
    ASSERT_EQ(AudioUnitRender(downstream.get(), nullptr, &ts, 0, 32, out.list()), noErr);
    // Frame 10 passes both gains: 10 * 2 * 3 = 60.
    EXPECT_EQ(out.channel(0)[10], 60.0f);
    EXPECT_EQ(out.channel(1)[10], -60.0f);
    // The connection names input 1 while the property is set on input 0; the two must agree.
    AudioUnitConnection wrongElement{upstream.u.get(), 0, 1};
    EXPECT_EQ(downstream.set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, wrongElement),
              kAudioUnitErr_InvalidPropertyValue);
}

}  // namespace
