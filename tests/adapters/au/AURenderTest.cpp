// Rendering through the Audio Unit adapter: the plug-in's own output, side chain, MIDI, tempo and
// transport, the time information the plug-in asks for, and the scratch channels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AUTestUnit.h"
#include "AUFakes.h"

namespace vexo::testing {
namespace {

using Made = Fakes<FakePlugin>;

// Tests change the static Made::config and read the static Made::last, and they do not put them
// back, so SetUp resets that state first. Otherwise a setting such as requestTimeInfo = true would
// carry over into the next test.
class AURender : public ::testing::Test {
protected:
    void SetUp() override { Made::reset(); }
    // Each channel is value-initialised, so it holds zeros. The 4096 default frames exceed what
    // any test here renders from such a source; the longest run is 512 + 256 + 1024 = 1792.
    static Source silentSource(int channels, size_t frames = 4096) {
        Source s;
        s.channels.assign(static_cast<size_t>(channels), std::vector<float>(frames));
        return s;
    }
};

// The channel number shifts the phase, so swapped channels would not compare equal. For 30 samples
// in every 700 a second sine of amplitude 1.9 joins the 0.6 one, which pushes peaks past full
// scale and gives the limiter work to do.
std::vector<float> loud(size_t frames, int channel) {
    std::vector<float> v(frames);
    for (size_t t = 0; t < frames; ++t)
        v[t] = static_cast<float>(0.6 * std::sin(0.05 * static_cast<double>(t) + channel) +
                                  ((t % 700) < 30 ? 1.9 * std::sin(0.9 * static_cast<double>(t)) : 0.0));
    return v;
}

// Two instances get the same input, rate, block size and slice sequence, one through the adapter
// and one called directly. The comparison is exact, with no tolerance, so any extra gain,
// conversion or reordering in the adapter fails it.
TEST_F(AURender, OutputIsThePluginsOwnBitForBit) {
    const size_t frames = 3000;
    AdapterUnit unit;
    Source source;
    source.channels = {loud(frames, 0), loud(frames, 1)};
    ASSERT_EQ(unit.start(source, 2, 2, 44100, 512), noErr);
    PluginInterface* direct = createPluginInstance();
    direct->setSampleRate(44100.0f);
    direct->setBlockSize(512);
    direct->resume();
    // These copies only give the buffers their size; each direct call overwrites the slice it
    // covers.
    std::vector<float> expected[2] = {source.channels[0], source.channels[1]};
    size_t at = 0;
    // The slices add up to the 3000 frames and stay within the maximum of 512. They include a
    // single frame and uneven lengths, so state carried between slices is tested as well.
    for (UInt32 n : {512u, 100u, 1u, 511u, 512u, 364u, 512u, 488u}) {
        OutputList out(2, n);
        ASSERT_EQ(unit.render(out, n, static_cast<Float64>(at)), noErr);
        float* in[] = {source.channels[0].data() + at, source.channels[1].data() + at};
        float* ex[] = {expected[0].data() + at, expected[1].data() + at};
        // The position equals the time stamp given to the unit for the same slice, and a stride of
        // 1 means consecutive samples.
        direct->process(static_cast<int64_t>(at), in, ex, 1, static_cast<int32_t>(n));
        for (UInt32 c = 0; c < 2; ++c)
            for (UInt32 i = 0; i < n; ++i)
                ASSERT_EQ(out.channel(c)[i], expected[c][at + i]) << c << " " << at + i;
        at += n;
    }
    // The input copy held about 1.07 at sample 10, so a zero here shows that the plug-in wrote the
    // buffer. The nonzero sample 70 rules out a match between two silent outputs.
    EXPECT_EQ(expected[0][10], 0.0f);  // 64 samples of delay, then the limited signal
    EXPECT_NE(expected[0][70], 0.0f);
    direct->destroy();
}

// A fake with a mono side chain that keeps what the plug-in input after its main ones carried.
class SideChainFake : public FakePlugin {
public:
    using FakePlugin::FakePlugin;
    void process(int64_t position, float** inputs, float** outputs, int32_t stride, int32_t frames) override {
        // Main inputs occupy indices 0 to getInputCount() - 1, so the side chain sits at
        // getInputCount(). assign replaces the earlier contents, leaving just the latest slice.
        sideChain.assign(inputs[getInputCount()], inputs[getInputCount()] + frames);
        FakePlugin::process(position, inputs, outputs, stride, frames);
    }
    std::vector<float> sideChain;
};
// The maker is a plain function without arguments, so this pointer is how the test reaches the
// instance made inside the unit. It does not own the plug-in.
SideChainFake* lastSideChain = nullptr;
PluginInterface* makeSideChainFake() {
    FakeConfig c;
    c.sideChains = 1;
    return lastSideChain = new SideChainFake(c);
}

TEST_F(AURender, SideChainFeedsTheInputAfterTheMainOnes) {
    AdapterUnit unit(makeSideChainFake);
    Source main = silentSource(2), side;
    side.channels = {std::vector<float>(256)};
    // A ramp gives every sample its own value, so a shifted or repeated slice would show.
    for (size_t i = 0; i < 256; ++i) side.channels[0][i] = static_cast<float>(i);
    // Input 1 gets its format and source before start(), because start() sets up input 0 alone and
    // then initialises the unit.
    ASSERT_EQ(unit.setFormat(kAudioUnitScope_Input, 1, 48000, 1), noErr);
    ASSERT_EQ(side.attach(unit.get(), 1), noErr);
    ASSERT_EQ(unit.start(main), noErr);
    OutputList out(2, 64);
    ASSERT_EQ(unit.render(out, 64, 0), noErr);
    EXPECT_EQ(side.lastBus, 1u);
    EXPECT_EQ(lastSideChain->sideChain,
              std::vector<float>(side.channels[0].begin(), side.channels[0].begin() + 64));
    EXPECT_EQ(lastSideChain->sideChainConnected.back(), true);
    // A side chain that fails to answer is not connected, and the main input still renders.
    side.answer = kAudioUnitErr_NoConnection;
    OutputList next(2, 64);
    ASSERT_EQ(unit.render(next, 64, 64), noErr);
    EXPECT_EQ(lastSideChain->sideChainConnected.back(), false);
}

// Checks that the status byte is whole again at the plug-in, 0x90 and channel 2 giving 0x92, and
// that the offset of 17 frames survives. System exclusive data arrives with its F0 and F7 framing
// bytes.
TEST_F(AURender, MidiReachesAPluginThatTakesIt) {
    Made::config.midiInputs = 1;
    AdapterUnit unit(Made::make);
    ASSERT_EQ(MusicDeviceMIDIEvent(unit.get(), 0x92, 60, 100, 17),
              noErr);  // the SDK hands 0x90 and channel 2
    ASSERT_EQ(Made::last->midi.size(), 1u);
    const MidiEvent& e = Made::last->midi[0];
    EXPECT_EQ(e.sampleOffset, 17);
    EXPECT_EQ(e.port, 0);
    EXPECT_EQ(e.data[0], 0x92);
    EXPECT_EQ(e.data[1], 60);
    EXPECT_EQ(e.data[2], 100);
    const UInt8 sysex[] = {0xF0, 0x7E, 0xF7};
    ASSERT_EQ(MusicDeviceSysEx(unit.get(), sysex, 3), noErr);
    EXPECT_EQ(Made::last->sysex, (std::vector<std::vector<uint8_t>>{{0xF0, 0x7E, 0xF7}}));

    // The setting must change before the second unit is opened. Made::last then refers to the
    // second plug-in; the first one already holds an event, so checking it would fail. The host
    // still gets noErr for the ignored event.
    Made::config.midiInputs = 0;
    AdapterUnit deaf(Made::make);
    EXPECT_EQ(MusicDeviceMIDIEvent(deaf.get(), 0x90, 60, 100, 0), noErr);
    EXPECT_TRUE(Made::last->midi.empty());
}

// The host's musical time, answered or failed on request.
struct HostClock {
    OSStatus answer = noErr;
    Boolean playing = true, cycling = true;
    // The values are written even when answer is an error, so a caller that ignores the result
    // would pick up 140 instead of its default tempo.
    static OSStatus beat(void* self, Float64* beat, Float64* tempo) {
        auto* h = static_cast<HostClock*>(self);
        if (beat != nullptr) *beat = 3.5;
        if (tempo != nullptr) *tempo = 140.0;
        return h->answer;
    }
    // Only toNext may be null; the other three are written unconditionally. The numerator of 7.9
    // makes the conversion to an integer visible: the test expects 7, not 8.
    static OSStatus musical(void* self, UInt32* toNext, Float32* numerator, UInt32* denominator,
                            Float64* downBeat) {
        if (toNext != nullptr) *toNext = 5;
        *numerator = 7.9f;
        *denominator = 8;
        *downBeat = 2.0;
        return static_cast<HostClock*>(self)->answer;
    }
    static OSStatus transport(void* self, Boolean* playing, Boolean* changed, Float64* sample,
                              Boolean* cycling, Float64* start, Float64* end) {
        auto* h = static_cast<HostClock*>(self);
        if (playing != nullptr) *playing = h->playing;
        if (changed != nullptr) *changed = false;
        // The fraction shows that the position is truncated: 1234.9 must arrive as 1234.
        if (sample != nullptr) *sample = 1234.9;
        if (cycling != nullptr) *cycling = h->cycling;
        if (start != nullptr) *start = 1.0;
        if (end != nullptr) *end = 5.0;
        return h->answer;
    }
    // The clock's own address is the user data, so later changes to its fields take effect without
    // setting the property again. It must therefore stay alive while the unit renders.
    HostCallbackInfo info() { return {this, beat, musical, transport, nullptr}; }
};

AudioTimeStamp smpteStamp(Float64 sampleTime, SMPTETimeType type) {
    AudioTimeStamp ts = timeStamp(sampleTime);
    ts.mSMPTETime.mType = type;
    // The SMPTE type counts only when this flag is set; or-ing it in keeps the flags timeStamp()
    // already set.
    ts.mFlags |= kAudioTimeStampSMPTETimeValid;
    return ts;
}

TEST_F(AURender, TimeInformationFromTheHostsCallbacks) {
    Made::config.requestTimeInfo = true;
    AdapterUnit unit(Made::make);
    Source source = silentSource(2);
    ASSERT_EQ(unit.start(source), noErr);
    OutputList out(2, 32);
    // Calls AudioUnitRender directly because AdapterUnit::render builds its own stamp without an
    // SMPTE type. It returns a copy of the record the plug-in obtained during that slice.
    auto renderWith = [&](SMPTETimeType type, Float64 at) {
        const AudioTimeStamp ts = smpteStamp(at, type);
        AudioUnitRenderActionFlags flags = 0;
        EXPECT_EQ(AudioUnitRender(unit.get(), &flags, &ts, 0, 32, out.list()), noErr);
        EXPECT_EQ(Made::last->lastTimeResult, 1);
        return Made::last->lastTime;
    };

    // No host procedures: the defaults, the output's rate and the frame rate of the slice's SMPTE type.
    TimeInfo t = renderWith(kSMPTETimeType2997, 0);
    EXPECT_EQ(t.state, TIME_SMPTE_VALID);
    EXPECT_EQ(t.tempo, 120.0);
    EXPECT_EQ(t.timeSigNumerator, 4);
    EXPECT_EQ(t.timeSigDenominator, 4);
    EXPECT_EQ(t.sampleRate, 48000.0);
    EXPECT_EQ(t.frameRateFramesPerSecond, 30u);
    // 29.97 frames per second is expressed as a nominal 30 plus the pull-down flag.
    EXPECT_EQ(t.frameRateFlags, FRAME_RATE_PULL_DOWN);
    EXPECT_EQ(renderWith(kSMPTETimeType50, 32).frameRateFramesPerSecond, 50u);
    t = renderWith(12, 64);  // no such type
    EXPECT_EQ(t.frameRateFramesPerSecond, 25u);
    EXPECT_EQ(t.frameRateFlags, 0u);
    EXPECT_EQ(Made::last->playing, false);                          // no transport: never set
    EXPECT_EQ(Made::last->processCalls.back().samplePosition, 64);  // the time stamp's

    HostClock clock;
    ASSERT_EQ(unit.set(kAudioUnitProperty_HostCallbacks, clock.info()), noErr);
    t = renderWith(kSMPTETimeType24, 96);
    // The whole state is compared, so an unexpected extra flag fails the test just as a lost one
    // does.
    EXPECT_EQ(t.state, TIME_SMPTE_VALID | TIME_PROJECT_TIME_MUSIC_VALID | TIME_TEMPO_VALID |
                           TIME_BAR_POSITION_VALID | TIME_TIME_SIG_VALID | TIME_CYCLE_VALID | TIME_PLAYING |
                           TIME_CYCLE_ACTIVE);
    EXPECT_EQ(t.projectTimeMusic, 3.5);
    EXPECT_EQ(t.tempo, 140.0);
    EXPECT_EQ(t.timeSigNumerator, 7);
    EXPECT_EQ(t.timeSigDenominator, 8);
    EXPECT_EQ(t.barPositionMusic, 2.0);
    EXPECT_EQ(t.projectTimeSamples, 1234);
    EXPECT_EQ(t.cycleStartMusic, 1.0);
    EXPECT_EQ(t.cycleEndMusic, 5.0);
    EXPECT_EQ(t.frameRateFramesPerSecond, 24u);
    EXPECT_EQ(Made::last->tempo, 140.0);
    EXPECT_TRUE(Made::last->playing);
    EXPECT_EQ(Made::last->processCalls.back().samplePosition, 1234);  // the transport's position wins

    clock.answer = kAudioUnitErr_CannotDoInCurrentContext;  // every procedure fails
    // The failing transport now also writes false, so a plug-in that is still playing afterwards
    // proves the failed answer was discarded.
    clock.playing = false;
    t = renderWith(kSMPTETimeType25, 128);
    EXPECT_EQ(t.state, TIME_SMPTE_VALID);
    EXPECT_EQ(t.tempo, 120.0);
    // Nothing from the earlier successful slice lingers: the sample position is 0 rather than
    // 1234, and processing falls back to the stamp's 128.
    EXPECT_EQ(t.projectTimeSamples, 0);
    EXPECT_TRUE(Made::last->playing);  // left as it was
    EXPECT_EQ(Made::last->processCalls.back().samplePosition, 128);

    // A record too small is left alone.
    unsigned char small[112];
    // The pattern makes any write visible, and the array is one byte longer than the 111 passed as
    // its size.
    std::memset(small, 0xAB, sizeof small);
    EXPECT_EQ(Made::last->callCallback(CALLBACK_TIME_INFO, "", small, 111, EXT_WRITE), 0);
    for (unsigned char b : small) ASSERT_EQ(b, 0xAB);
}

// A fake that reads one more input than its configuration has, so it reads the scratch input.
class WideFake : public FakePlugin {
public:
    using FakePlugin::FakePlugin;
    int32_t getInputCount() override { return FakePlugin::getInputCount() + 1; }
    void process(int64_t, float** inputs, float** outputs, int32_t, int32_t frames) override {
        // The address is kept for each slice so the test can tell whether the buffer moved.
        scratch.push_back(inputs[2]);
        bool silent = true;
        // The input is checked before the outputs are written, so a mark left by an earlier slice
        // is seen before this call could clear it.
        for (int32_t i = 0; i < frames; ++i) silent = silent && inputs[2][i] == 0.0f;
        allSilent = allSilent && silent;
        for (int32_t j = 0; j < getOutputCount(); ++j) std::memset(outputs[j], 0, sizeof(float) * frames);
        outputs[0][frames - 1] = 1.0f;  // scribbles where the host looks, never on an input
    }
    std::vector<float*> scratch;
    bool allSilent = true;
};
WideFake* lastWide = nullptr;
PluginInterface* makeWideFake() { return lastWide = new WideFake(FakeConfig{}); }

TEST_F(AURender, ScratchInputsAreSilentForTheLargestSliceAndNeverMove) {
    AdapterUnit unit(makeWideFake);
    Source source = silentSource(2);
    // With nonzero main inputs, a scratch input that shared their memory would not read as silent.
    for (auto& c : source.channels) std::fill(c.begin(), c.end(), 0.5f);
    ASSERT_EQ(unit.start(source, 2, 2, 48000, 1024), noErr);
    Float64 at = 0;
    // The largest slice comes last: a buffer sized for 512 frames would have to grow here. It also
    // rereads indices 511 and 255, where the earlier slices left 1.0 in the output.
    for (UInt32 n : {512u, 256u, 1024u}) {
        OutputList out(2, n);
        ASSERT_EQ(unit.render(out, n, at), noErr);
        at += n;
    }
    ASSERT_EQ(lastWide->scratch.size(), 3u);
    EXPECT_EQ(lastWide->scratch[0], lastWide->scratch[1]);
    EXPECT_EQ(lastWide->scratch[1], lastWide->scratch[2]);  // sized once, for the largest slice
    EXPECT_TRUE(lastWide->allSilent);
}

TEST_F(AURender, LatencyChangesAreAnnouncedFromTheRender) {
    AdapterUnit unit(Made::make);
    // The listener is added before start() so that the change made by initialisation is counted
    // too.
    PropertyNotices notices(unit.get(), kAudioUnitProperty_Latency);
    Source source = silentSource(2);
    ASSERT_EQ(unit.start(source), noErr);
    EXPECT_EQ(notices.count(), 1);  // 0 to 64 at initialisation
    OutputList out(2, 32);
    AudioUnitRenderActionFlags flags = kAudioUnitRenderAction_OutputIsSilence;
    ASSERT_EQ(unit.render(out, 32, 0, flags), noErr);
    // The value changes inside the running plug-in without any call to the unit, so the next
    // render has to notice it.
    Made::last->config.latency = 100;
    OutputList again(2, 32);
    ASSERT_EQ(unit.render(again, 32, 32), noErr);
    // The total spans both renders: one notice from initialisation and one for 64 to 100, leaving
    // none for the first render, where the latency was unchanged.
    EXPECT_EQ(notices.count(), 2);
    // The property is in seconds, about 0.00208 here, and multiplying by 48000 and rounding gives
    // back 100 samples.
    EXPECT_EQ(unit.latencySamples(48000), 100);
}

}  // namespace
}  // namespace vexo::testing
