// The native render through algorithm contexts built from the description: several instances in
// one call, channel maps, bypass, latency reports, MIDI and system exclusive packets, long blocks
// and the time information the plug-in asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AaxDriver.h"
#include "FakePlugin.h"

namespace vexo::testing {
namespace {

FakeConfig gConfig;
// Points to the plug-in made last. In Rig the instance is opened after the effect is described, so
// this is the one that renders. The instance owns it, so it is valid only while the rig lives.
FakePlugin* gFake = nullptr;
PluginInterface* makeFake() { return gFake = new FakePlugin(gConfig); }

// A described effect and one instance of the component with the given stems.
struct Rig {
    Rig(aax::PluginFactoryFunction make, int32_t in, int32_t out, int32_t buses = 1, float rate = 48000.0f) {
        // Stays in force until the constructor ends, so the description and the instance both get
        // their plug-ins from the same function.
        const aax::ScopedPluginFactory factory(make);
        EXPECT_EQ(aax::describeEffect(&collection), AAX_SUCCESS);
        const aaxhost::ComponentDescriptor* c = findComponent(collection, in, out, buses);
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a missing component is
        // only recorded here and the null check below keeps it from being dereferenced.
        EXPECT_NE(c, nullptr);
        std::string error;
        if (c != nullptr)
            instance = aaxhost::Instance::open(*collection.effects()[0].second, *c, rate, &error);
        EXPECT_TRUE(instance) << error;
    }
    aax::AaxWrapperParameters& model() {
        return *static_cast<aax::AaxWrapperParameters*>(instance->parameters());
    }
    // Renders `in` (one vector per host input) into fresh outputs, block by block.
    std::vector<std::vector<float>> render(std::vector<std::vector<float>> in, int block) {
        // The first channel sets the length, so all channels must be equally long.
        const size_t frames = in.empty() ? 0 : in[0].size();
        // The outputs start at 9.0, a value no test signal reaches, so a sample the render never
        // wrote stands out.
        std::vector<std::vector<float>> out(static_cast<size_t>(instance->outputChannels()),
                                            std::vector<float>(frames, 9.0f));
        for (size_t at = 0; at < frames; at += static_cast<size_t>(block)) {
            // The last block takes what is left: 3000 frames in blocks of 512 give five full
            // blocks and one of 440.
            const int n = static_cast<int>(std::min(frames - at, static_cast<size_t>(block)));
            std::vector<float*> ip, op;
            for (auto& c : in) ip.push_back(c.data() + at);
            for (auto& c : out) op.push_back(c.data() + at);
            // The clock runs on across calls of this function, so two renders in a row look like
            // one continuous stream to the plug-in. A test can set its start first.
            instance->render(ip.data(), op.data(), n, clock);
            clock += n;
        }
        return out;
    }
    aaxhost::Collection collection;
    std::unique_ptr<aaxhost::Instance> instance;
    int64_t clock = 0;
};

// A sine starting at zero, with step in radians per sample. Different steps per channel make
// swapped channels visible.
std::vector<float> tone(size_t frames, double level, double step = 0.031) {
    std::vector<float> s(frames);
    for (size_t t = 0; t < frames; ++t)
        s[t] = static_cast<float>(level * std::sin(step * static_cast<double>(t)));
    return s;
}

TEST(AaxRendering, TheLimiterAtItsDefaultsIsTheInputDelayed) {
    Rig rig(createPluginInstance, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    const std::vector<float> l = tone(3000, 0.5), r = tone(3000, 0.25, 0.07);
    const auto out = rig.render({l, r}, 512);
    for (size_t t = 0; t < 3000; ++t) {
        // The first 64 samples are the delay line's silence. After that the comparison is exact,
        // because at these levels the limiter must not alter a single bit.
        ASSERT_EQ(out[0][t], t < 64 ? 0.0f : l[t - 64]) << t;
        ASSERT_EQ(out[1][t], t < 64 ? 0.0f : r[t - 64]) << t;
    }
}

TEST(AaxRendering, InstancesInOneRangeEachKeepTheirOwnSettings) {
    Rig quiet(createPluginInstance, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    Rig loud(createPluginInstance, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    Rig alone(createPluginInstance, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    // The quiet instance and the reference share the same setting, so any difference between them
    // can only come from rendering beside the loud one.
    for (Rig* rig : {&quiet, &alone}) rig->instance->setParameter("ceiling", 0.5);
    const std::vector<float> in = tone(1024, 0.9);
    const auto reference = alone.render({in, in}, 1024);
    std::vector<float> l = in, r = in, a(1024), b(1024), c(1024), d(1024);
    float* ins[] = {l.data(), r.data()};
    float* outQuiet[] = {a.data(), b.data()};
    float* outLoud[] = {c.data(), d.data()};
    // prepare only sets up the block and renderTogether runs it, so the buffers must stay alive
    // between the two. Both instances read the same input but write to separate outputs.
    quiet.instance->prepare(ins, outQuiet, 1024, 0);
    loud.instance->prepare(ins, outLoud, 1024, 0);
    aaxhost::Instance::renderTogether({quiet.instance.get(), loud.instance.get()});
    EXPECT_EQ(a, reference[0]);
    // Sample 200 comes out of the 64-sample delay, so it equals input sample 136.
    EXPECT_EQ(d[200], in[136]);  // the other instance, at its defaults, stays transparent
}

TEST(AaxRendering, MonoToStereoRunsInStereoAndBypassesIntoBothOutputs) {
    gConfig = FakeConfig{};
    Rig rig(makeFake, AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo);
    std::vector<float> in = tone(64, 0.5), o0(64), o1(64);
    float* ins[] = {in.data()};
    float* outs[] = {o0.data(), o1.data()};
    rig.instance->render(ins, outs, 64, 0);
    ASSERT_EQ(gFake->processCalls.size(), 1u);
    const ProcessCall& call = gFake->processCalls[0];
    // Comparing pointers shows that the one host input is handed over twice without a copy.
    EXPECT_EQ(call.inputs, (std::vector<float*>{in.data(), in.data()}));
    EXPECT_EQ(call.outputs, (std::vector<float*>{o0.data(), o1.data()}));

    Rig limiter(createPluginInstance, AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo);
    // Bypass is set before the first block. The output is still delayed by 64 samples, so
    // switching bypass does not shift the track in time.
    limiter.instance->setBypass(true);
    const std::vector<float> signal = tone(300, 0.8);
    const auto out = limiter.render({signal}, 100);
    for (size_t t = 0; t < 300; ++t) {
        ASSERT_EQ(out[0][t], t < 64 ? 0.0f : signal[t - 64]) << t;
        ASSERT_EQ(out[1][t], out[0][t]) << t;  // the mono input on both sides, as when not bypassed
    }
    EXPECT_EQ(limiter.model().lastContext.load(), nullptr);  // no block ran outside bypass
}

TEST(AaxRendering, FiveOneChannelsFollowTheStemsOrder) {
    gConfig = FakeConfig{};
    // 63 has six bits set, one for each channel of 5.1.
    gConfig.in = gConfig.out = 63;
    Rig rig(makeFake, AAX_eStemFormat_5_1, AAX_eStemFormat_5_1);
    std::vector<std::vector<float>> in(6, std::vector<float>(16)), out(6, std::vector<float>(16));
    std::vector<float*> ip, op;
    for (auto& c : in) ip.push_back(c.data());
    for (auto& c : out) op.push_back(c.data());
    rig.instance->render(ip.data(), op.data(), 16, 0);
    ASSERT_EQ(gFake->processCalls.size(), 1u);
    const ProcessCall& call = gFake->processCalls[0];
    // Entry j is the host channel that plug-in channel j uses: plug-in channel 1 takes host
    // channel 2, and channel 3 takes host channel 5. Inputs and outputs must use the same map, or
    // a channel would come back in another's place.
    const int map[] = {0, 2, 1, 5, 3, 4};
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(call.inputs[static_cast<size_t>(j)], ip[static_cast<size_t>(map[j])]) << j;
        EXPECT_EQ(call.outputs[static_cast<size_t>(j)], op[static_cast<size_t>(map[j])]) << j;
    }
}

// Keeps its configuration when asked for one it does not support, as the plug-in object does.
struct StrictFake : FakePlugin {
    using FakePlugin::FakePlugin;
    void setChannelConfig(SpeakerMask in, SpeakerMask out, int32_t buses) override {
        // The base class is reached only for a supported configuration, so a refused request
        // leaves the earlier one in place.
        if (isChannelConfigSupported(in, out, buses)) FakePlugin::setChannelConfig(in, out, buses);
    }
};
PluginInterface* makeStrict() { return gFake = new StrictFake(gConfig); }

TEST(AaxRendering, StemsWithoutChannelsMapNothingAndEndTheBlock) {
    // A 5.1-only plug-in on a host that names no stems: it keeps its own configuration, and the
    // render has no channel group to walk.
    gConfig = FakeConfig{};
    gConfig.in = gConfig.out = 63;
    aaxhost::Collection collection;
    {
        // The description uses the plain fake and the instance below the strict one, so the
        // factory is installed twice, each time in its own block.
        const aax::ScopedPluginFactory factory(makeFake);
        ASSERT_EQ(aax::describeEffect(&collection), AAX_SUCCESS);
    }
    std::string error;
    std::unique_ptr<aaxhost::Instance> instance;
    {
        const aax::ScopedPluginFactory factory(makeStrict);
        // Creating and initialising are separate steps here, because the controller has to stop
        // answering before the stems are read.
        instance = aaxhost::Instance::create(*collection.effects()[0].second, &error);
    }
    ASSERT_TRUE(instance) << error;
    instance->controller().answersStems = false;
    ASSERT_EQ(
        instance->initialize(*findComponent(collection, AAX_eStemFormat_5_1, AAX_eStemFormat_5_1), 48000.0f),
        AAX_SUCCESS);
    const auto& model = *static_cast<aax::AaxWrapperParameters*>(instance->parameters());
    // The two sides now disagree: the host has no channels and the plug-in has six. The render
    // must still give the plug-in six usable pointers.
    ASSERT_EQ(model.outputChannels, 0);
    ASSERT_EQ(gFake->getOutputCount(), 6);
    std::vector<std::vector<float>> io(6, std::vector<float>(32, 0.25f));
    std::vector<float*> p;
    for (auto& c : io) p.push_back(c.data());
    // Input and output are the same buffers, as in an in-place render.
    instance->render(p.data(), p.data(), 32, 0);
    ASSERT_EQ(gFake->processCalls.size(), 1u);
    for (float* in : gFake->processCalls[0].inputs) EXPECT_NE(in, p[0]);  // silence, not the host's
    instance->render(p.data(), p.data(), 0, 32);                          // an empty block does nothing
    instance->render(p.data(), p.data(), -5, 32);
    // Neither the empty block nor the negative length added a call.
    EXPECT_EQ(gFake->processCalls.size(), 1u);
}

// A bypassed block runs no plug-in code, so it has no latency to report. Afterwards 256 samples in
// blocks of 64 make four blocks but only one report, since the value does not change.
TEST(AaxRendering, TheLatencyIsReportedOnceAndNotFromBypass) {
    Rig rig(createPluginInstance, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    rig.instance->setBypass(true);
    rig.render({tone(256, 0.1), tone(256, 0.1)}, 64);
    EXPECT_EQ(rig.instance->controller().setLatencyCalls(), 0);
    rig.instance->setBypass(false);
    rig.render({tone(256, 0.1), tone(256, 0.1)}, 64);
    EXPECT_EQ(rig.instance->controller().setLatencyCalls(), 1);
    EXPECT_EQ(rig.instance->controller().signalLatency(), 64);
}

AAX_CMidiPacket packet(uint32_t stamp, std::vector<uint8_t> bytes) {
    AAX_CMidiPacket p{};
    p.mTimestamp = stamp;
    // The length is that of the whole message, while at most four bytes are copied, because a
    // packet has room for no more.
    p.mLength = static_cast<uint32_t>(bytes.size());
    for (size_t i = 0; i < bytes.size() && i < 4; ++i) p.mData[i] = bytes[i];
    return p;
}

TEST(AaxRendering, MidiAndSystemExclusivePacketsReachThePlugin) {
    gConfig = FakeConfig{};
    gConfig.midiInputs = 1;
    Rig rig(makeFake, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    aaxhost::MidiNode* node = rig.instance->midiInput(0);
    ASSERT_NE(node, nullptr);
    // One system exclusive message runs over three packets as 4 + 4 + 3 bytes. It ends at 0xF7, so
    // the 0x55 behind it in the last packet is not part of the message.
    node->packets = {packet(3, {0xF0, 0x41, 0x10, 0x42}), packet(3, {0x12, 0x40, 0x00, 0x7F}),
                     packet(3, {0x00, 0x41, 0xF7, 0x55}), packet(5, {0x90, 0x3C, 0x64}),
                     packet(32, {0x80, 0x3C, 0x00}),   // stamped at the frame count: still this block
                     packet(33, {0x80, 0x3D, 0x00})};  // beyond it: skipped
    rig.render({tone(32, 0.1), tone(32, 0.1)}, 32);
    ASSERT_EQ(gFake->sysex.size(), 1u);
    EXPECT_EQ(gFake->sysex[0],
              (std::vector<uint8_t>{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}));
    ASSERT_EQ(gFake->midi.size(), 2u);
    // The offset is the packet's timestamp within the block.
    EXPECT_EQ(gFake->midi[0].sampleOffset, 5);
    EXPECT_EQ(gFake->midi[0].data[0], 0x90);
    EXPECT_EQ(gFake->midi[0].data[1], 0x3C);
    EXPECT_EQ(gFake->midi[0].data[2], 0x64);
    EXPECT_EQ(gFake->midi[1].sampleOffset, 32);

    // A message that never ends within the block is dropped, and so is one too long to gather.
    gFake->sysex.clear();
    gFake->midi.clear();
    // Eight bytes and no 0xF7: nothing may be delivered from an unfinished message.
    node->packets = {packet(0, {0xF0, 1, 2, 3}), packet(0, {4, 5, 6, 7})};
    rig.render({tone(32, 0.1), tone(32, 0.1)}, 32);
    // 20000 packets of four bytes make 80000 bytes. The closing 0xF7 does arrive within the block,
    // so the length alone is why the message is dropped.
    std::vector<AAX_CMidiPacket> huge(20000, packet(0, {1, 2, 3, 4}));
    huge.front() = packet(0, {0xF0, 1, 2, 3});
    huge.back() = packet(0, {0xF7, 0, 0, 0});
    // This note stands behind the dropped message and must survive it, which shows that the reader
    // moved past the whole message and did not give up on the block.
    huge.push_back(packet(1, {0x90, 1, 1}));
    node->packets = huge;
    rig.render({tone(32, 0.1), tone(32, 0.1)}, 32);
    EXPECT_TRUE(gFake->sysex.empty());
    ASSERT_EQ(gFake->midi.size(), 1u);  // the packets after a dropped message are read as usual
    EXPECT_EQ(gFake->midi[0].sampleOffset, 1);
}

TEST(AaxRendering, LongBlocksGoThroughThePluginInPieces) {
    gConfig = FakeConfig{};
    gConfig.midiInputs = 1;
    Rig rig(makeFake, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    // A stamp of 2000 falls in the second piece at 976. The stamp of 3000 equals the frame count
    // and goes to the last piece at 952, which is that piece's own length.
    rig.instance->midiInput(0)->packets = {packet(2000, {0x90, 1, 1}), packet(3000, {0x80, 1, 0})};
    // A start other than zero shows that the pieces count on from the host's clock: 100, 1124 and
    // 2148.
    rig.clock = 100;
    const std::vector<float> in = tone(3000, 0.3);
    const auto out = rig.render({in, in}, 3000);
    ASSERT_EQ(gFake->processCalls.size(), 3u);
    const int32_t frames[] = {1024, 1024, 952};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gFake->processCalls[i].frames, frames[i]);
        EXPECT_EQ(gFake->processCalls[i].samplePosition, 100 + 1024 * static_cast<int64_t>(i));
    }
    // The fake passes its input through, so a piece written at the wrong offset would show up
    // here.
    EXPECT_EQ(out[0], in);
    ASSERT_EQ(gFake->midi.size(), 2u);
    EXPECT_EQ(gFake->midi[0].sampleOffset, 2000 - 1024);
    EXPECT_EQ(gFake->midi[1].sampleOffset, 3000 - 2048);

    // The limiter gives the same samples whether a host splits the signal or not.
    Rig whole(createPluginInstance, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    Rig split(createPluginInstance, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    // At 1.7 the signal goes above full scale, so the limiter has to work and its state must carry
    // over each block edge. Below the limit the comparison would prove little.
    const std::vector<float> loud = tone(5000, 1.7);
    // 5000 samples in blocks of 333 make fifteen full blocks and a last one of 5.
    EXPECT_EQ(whole.render({loud, loud}, 5000), split.render({loud, loud}, 333));
}

TEST(AaxRendering, ThePositionIsTheClockUntilTheTransportPlays) {
    gConfig = FakeConfig{};
    Rig rig(makeFake, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    aaxhost::Transport& transport = rig.instance->transport();
    // Set while the transport stands still, so the first render must ignore it and use the clock's
    // 5. The second must use 777, although the clock has moved on to 21.
    transport.sampleLocation = 777;
    transport.tempo = 90.0;
    rig.clock = 5;
    rig.render({tone(16, 0.1), tone(16, 0.1)}, 16);
    transport.playing = true;
    rig.render({tone(16, 0.1), tone(16, 0.1)}, 16);
    ASSERT_EQ(gFake->processCalls.size(), 2u);
    EXPECT_EQ(gFake->processCalls[0].samplePosition, 5);
    EXPECT_EQ(gFake->processCalls[1].samplePosition, 777);
    EXPECT_EQ(gFake->tempo, 90.0);
    EXPECT_TRUE(gFake->playing);
}

TEST(AaxRendering, TimeInformationComesFromTheLastBlocksTransport) {
    gConfig = FakeConfig{};
    Rig rig(makeFake, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    // Less room than a TimeInfo needs, so the callback answers 0.
    uint8_t small[100] = {};
    EXPECT_EQ(gFake->callCallback(CALLBACK_TIME_INFO, "", small, sizeof small, EXT_WRITE), 0);
    TimeInfo info{};
    info.systemTime = 42;  // fields the adapter does not know stay as given
    // Asked before any block has been rendered, the callback still succeeds, with defaults of 120
    // bpm in 4/4 at position zero.
    ASSERT_EQ(gFake->callCallback(CALLBACK_TIME_INFO, "", &info, sizeof info, EXT_WRITE), 1);
    EXPECT_EQ(info.state, 0x3E00u);
    EXPECT_EQ(info.tempo, 120.0);
    EXPECT_EQ(info.timeSigNumerator, 4);
    EXPECT_EQ(info.timeSigDenominator, 4);
    EXPECT_EQ(info.projectTimeMusic, 0.0);
    EXPECT_EQ(info.systemTime, 42);

    // Twelve hours into a session at 48 kHz, playing and looping at 60 bpm in 3/4.
    aaxhost::Transport& transport = rig.instance->transport();
    transport.sampleRate = 48000.0;
    transport.tempo = 60.0;
    transport.meterNumerator = 3;
    transport.playing = transport.looping = true;
    // The transport counts 960000 ticks to a quarter note, so the loop runs from quarter 1 to
    // quarter 4.
    transport.loopStartTick = 960000;
    transport.loopEndTick = 4 * 960000;
    // At 60 bpm and 48 kHz a quarter note lasts 48000 samples, so this is quarter 43204. The
    // multiplication starts from an int64_t so that it is not done in int.
    transport.sampleLocation = int64_t{48000} * 3600 * 12 + 48000 * 4;  // past 2^31
    rig.render({tone(16, 0.1), tone(16, 0.1)}, 16);
    ASSERT_EQ(gFake->callCallback(CALLBACK_TIME_INFO, "", &info, sizeof info, EXT_WRITE), 1);
    EXPECT_EQ(info.state, 0x3E00u | TIME_PLAYING | TIME_CYCLE_ACTIVE);
    EXPECT_EQ(info.projectTimeSamples, transport.sampleLocation);
    EXPECT_DOUBLE_EQ(info.projectTimeMusic, 3600.0 * 12 + 4);
    // A 3/4 bar is three quarters long. 43204 / 3 gives 14401 whole bars, and 14401 * 3 = 43203.
    EXPECT_DOUBLE_EQ(info.barPositionMusic, 3600.0 * 12 + 3);  // the bar began a beat ago
    EXPECT_DOUBLE_EQ(info.cycleStartMusic, 1.0);
    EXPECT_DOUBLE_EQ(info.cycleEndMusic, 4.0);
    EXPECT_EQ(info.sampleRate, 48000.0);

    // A tempo of zero gives the bar start at zero, not a division by zero.
    transport.tempo = 0.0;
    ASSERT_EQ(gFake->callCallback(CALLBACK_TIME_INFO, "", &info, sizeof info, EXT_WRITE), 1);
    EXPECT_EQ(info.barPositionMusic, 0.0);
    EXPECT_TRUE(std::isfinite(info.projectTimeMusic));
}

}  // namespace
}  // namespace vexo::testing
