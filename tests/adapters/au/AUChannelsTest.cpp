// Channel configurations of the Audio Unit adapter: the tables of sets and layout tags, the
// channel-info table and configurations a plug-in gives, element names and layouts, and the
// configuration initialisation agrees with the plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AUTestUnit.h"
#include "AUFakes.h"
#include "audiotoolbox/ToolboxControl.h"
#include "corefoundation/CFHolder.h"

namespace vexo::testing {
namespace {

using Made = Fakes<FakePlugin>;

using au::AUWrapper;
using au::HostKind;
using Config = AUWrapper::ChannelConfig;

// The fake plug-in's configuration and the process name are shared by the whole test program. Each
// test therefore starts from reset fakes, and the name is taken away afterwards so that one test's
// Digital Performer does not carry over into the next.
class AUChannels : public ::testing::Test {
protected:
    void SetUp() override { Made::reset(); }
    void TearDown() override { toolbox::setProcessName(nullptr); }
};

// Walks the tables in both directions: channel count to speaker sets, set to tags, and each tag
// back to the set it came from, for both kinds of host.
TEST_F(AUChannels, EveryTagOfASetMapsBackToIt) {
    for (HostKind host : {HostKind::Other, HostKind::DigitalPerformer})
        for (int32_t channels = 0; channels <= 8; ++channels)
            for (SpeakerMask mask : au::speakerMasksForChannelCount(channels, host)) {
                EXPECT_EQ(speakerCount(mask), channels);
                // The empty set counts zero channels and has no layout tag to look up.
                if (mask == 0) continue;
                const auto tags = au::layoutTagsForSpeakerMask(mask, host);
                ASSERT_FALSE(tags.empty()) << std::hex << mask;
                const AudioChannelLayoutTag primary = au::layoutTagForSpeakerMask(mask);
                // The primary tag only has to be among the set's tags, not first. For 0x37 the
                // list starts with MPEG_5_0_A while the primary is MPEG_5_0_B, as checked below.
                EXPECT_NE(std::find(tags.begin(), tags.end(), primary), tags.end()) << std::hex << mask;
                for (AudioChannelLayoutTag tag : tags) {
                    EXPECT_EQ(au::speakerMaskForLayoutTag(tag), mask) << std::hex << tag;
                    EXPECT_EQ(AudioChannelLayoutTag_GetNumberOfChannels(tag), static_cast<UInt32>(channels));
                }
            }
    // Lookups that find nothing have fixed answers: set 0 for a tag outside the table, the Unknown
    // tag for a set outside it, and an empty list for a channel count without sets.
    EXPECT_EQ(au::speakerMaskForLayoutTag(kAudioChannelLayoutTag_Hexagonal), 0);
    EXPECT_EQ(au::layoutTagForSpeakerMask(0x7FF), kAudioChannelLayoutTag_Unknown);
    EXPECT_TRUE(au::speakerMasksForChannelCount(3, HostKind::DigitalPerformer).empty());
    EXPECT_TRUE(au::speakerMasksForChannelCount(9, HostKind::Other).empty());
    EXPECT_EQ(au::layoutTagsForSpeakerMask(0x37, HostKind::Other).front(), kAudioChannelLayoutTag_MPEG_5_0_A);
    EXPECT_EQ(au::layoutTagForSpeakerMask(0x37), kAudioChannelLayoutTag_MPEG_5_0_B);
    // Entry i is the host buffer that holds the plug-in's speaker i. This tag orders its buffers C
    // Lc Rc L R Ls Rs LFE, so left is found at 3, right at 4, centre at 0 and LFE at 7. A layout
    // already in speaker order, such as stereo, gives the identity, and the map has eight entries
    // however few channels the tag has.
    EXPECT_EQ(au::channelMapForLayoutTag(kAudioChannelLayoutTag_MPEG_7_1_B),
              (au::ChannelMap{3, 4, 0, 7, 5, 6, 1, 2}));
    EXPECT_EQ(au::channelMapForLayoutTag(kAudioChannelLayoutTag_Stereo),
              (au::ChannelMap{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(AUChannels, TheLimiterOffersMonoStereoAndMonoToStereo) {
    AdapterUnit unit;
    // Room for more entries than expected, so the size written back shows how many the unit really
    // has.
    std::vector<AUChannelInfo> table(8);
    UInt32 size = static_cast<UInt32>(table.size() * sizeof(AUChannelInfo));
    ASSERT_EQ(AudioUnitGetProperty(unit.get(), kAudioUnitProperty_SupportedNumChannels,
                                   kAudioUnitScope_Global, 0, table.data(), &size),
              noErr);
    ASSERT_EQ(size, 3 * sizeof(AUChannelInfo));
    EXPECT_EQ(table[0].inChannels, 1);
    EXPECT_EQ(table[0].outChannels, 1);
    EXPECT_EQ(table[1].inChannels, 2);
    EXPECT_EQ(table[1].outChannels, 2);
    EXPECT_EQ(table[2].inChannels, 1);
    EXPECT_EQ(table[2].outChannels, 2);
    // Each entry is input set, output set and bus count. 0x4 is centre alone, 0x3 left and right,
    // 0xC centre and LFE. The four pairs made of 0x3 and 0xC all have two channels in and out, so
    // these six configurations shrink to the three rows of the table above.
    EXPECT_EQ(unit.wrapper()->configurations(),
              (std::vector<Config>{
                  {0x4, 0x4, 1}, {0x3, 0x3, 1}, {0x3, 0xC, 1}, {0xC, 0x3, 1}, {0xC, 0xC, 1}, {0x4, 0x3, 1}}));
    // The tags follow the distinct sets of the scope in the order the configurations first use
    // them: 0x4, 0x3, 0xC.
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        AudioChannelLayoutTag tags[8] = {};
        UInt32 bytes = sizeof tags;
        ASSERT_EQ(AudioUnitGetProperty(unit.get(), kAudioUnitProperty_SupportedChannelLayoutTags, scope, 0,
                                       tags, &bytes),
                  noErr);
        ASSERT_EQ(bytes, 3 * sizeof(AudioChannelLayoutTag));
        EXPECT_EQ(tags[0], kAudioChannelLayoutTag_Mono);
        EXPECT_EQ(tags[1], kAudioChannelLayoutTag_Stereo);
        EXPECT_EQ(tags[2], kAudioChannelLayoutTag_AC3_1_0_1);
    }
}

TEST_F(AUChannels, MonoInStereoOutRunsTheLimiterInStereoOnTheOneInput) {
    AdapterUnit unit;
    Source source;
    source.channels = {std::vector<float>(256)};
    // Peaks at 0.049, quiet enough for the limiter to pass the samples unchanged, which is what
    // makes the exact comparison below possible.
    for (size_t i = 0; i < 256; ++i) source.channels[0][i] = 0.001f * static_cast<float>(i % 50);
    ASSERT_EQ(unit.start(source, 1, 2), noErr);
    SpeakerMask in = 0, out = 0;
    int32_t buses = 0;
    // The plug-in runs as stereo to stereo although the host's input element is mono; the adapter
    // feeds the one input to both channels.
    unit.plugin()->getChannelConfig(&in, &out, &buses);
    EXPECT_EQ(in, 0x3);
    EXPECT_EQ(out, 0x3);
    EXPECT_EQ(buses, 1);
    OutputList list(2, 256);
    ASSERT_EQ(unit.render(list, 256, 0), noErr);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(list.channel(0)[i], list.channel(1)[i]) << i;
        // The output is the input delayed by 64 samples: silence for samples 0 to 63, then sample
        // 65 equals input sample 1, 0.001.
        ASSERT_EQ(list.channel(0)[i], i < 64 ? 0.0f : source.channels[0][static_cast<size_t>(i - 64)]) << i;
    }
}

// Returns a marker instead of failing, so a missing or unreadable name appears as the actual value
// in the caller's comparison.
std::string elementName(AdapterUnit& unit, AudioUnitScope scope, AudioUnitElement element) {
    CFStringRef name = nullptr;
    if (unit.get(kAudioUnitProperty_ElementName, &name, scope, element) != noErr) return "<none>";
    // The name belongs to the caller, and the holder releases it on both ways out of the return
    // below.
    cf::Holder<CFStringRef> owned(name);
    char text[32];
    return CFStringGetCString(name, text, sizeof text, kCFStringEncodingASCII) ? text : "<bad>";
}

AudioChannelLayoutTag layoutTag(AdapterUnit& unit, AudioUnitScope scope, AudioUnitElement element) {
    AudioChannelLayout layout{};
    unit.get(kAudioUnitProperty_AudioChannelLayout, &layout, scope, element);
    return layout.mChannelLayoutTag;
}

// Channel numbers run on through a scope instead of restarting at each element: the stereo side
// chain after a stereo main input is 3/4, and the second six-channel output is 7-12. Two channels
// are joined by a slash, more by a dash.
TEST_F(AUChannels, ElementsAreNamedAcrossTheirScope) {
    Made::config.sideChains = 1;
    Made::config.sideChainArrangement = kSpeakerStereo;
    Made::config.out = 0x3F;
    Made::config.outputBuses = 2;
    AdapterUnit unit(Made::make);
    EXPECT_EQ(elementName(unit, kAudioUnitScope_Input, 0), "In 1/2");
    EXPECT_EQ(elementName(unit, kAudioUnitScope_Input, 1), "In 3/4");
    EXPECT_EQ(elementName(unit, kAudioUnitScope_Output, 0), "Out 1-6");
    EXPECT_EQ(elementName(unit, kAudioUnitScope_Output, 1), "Out 7-12");
    EXPECT_EQ(layoutTag(unit, kAudioUnitScope_Output, 1), kAudioChannelLayoutTag_MPEG_5_1_A);

    AdapterUnit limiter;
    // Name and layout follow the element's current format, so going to mono changes both without a
    // layout being set.
    ASSERT_EQ(limiter.setFormat(kAudioUnitScope_Input, 0, 44100, 1), noErr);
    EXPECT_EQ(elementName(limiter, kAudioUnitScope_Input, 0), "In 1");
    EXPECT_EQ(layoutTag(limiter, kAudioUnitScope_Input, 0), kAudioChannelLayoutTag_Mono);
}

TEST_F(AUChannels, FormatsAndLayoutsOutsideTheConfigurationsAreRefused) {
    AdapterUnit unit;
    // A stereo tag on a mono element: refused, the element keeps its tag.
    ASSERT_EQ(unit.setFormat(kAudioUnitScope_Input, 0, 44100, 1), noErr);
    AudioChannelLayout stereo{};
    stereo.mChannelLayoutTag = kAudioChannelLayoutTag_Stereo;
    // A layout must have as many channels as the element's stream format, which is why the format
    // is set before the layout throughout these tests.
    EXPECT_EQ(unit.set(kAudioUnitProperty_AudioChannelLayout, stereo, kAudioUnitScope_Input),
              kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(layoutTag(unit, kAudioUnitScope_Input, 0), kAudioChannelLayoutTag_Mono);
    // C and LFE is a configuration of two channels; so is it as a layout of a stereo element.
    ASSERT_EQ(unit.setFormat(kAudioUnitScope_Input, 0, 44100, 2), noErr);
    AudioChannelLayout centreLfe{};
    centreLfe.mChannelLayoutTag = kAudioChannelLayoutTag_AC3_1_0_1;
    EXPECT_EQ(unit.set(kAudioUnitProperty_AudioChannelLayout, centreLfe, kAudioUnitScope_Input), noErr);
    EXPECT_EQ(layoutTag(unit, kAudioUnitScope_Input, 0), kAudioChannelLayoutTag_AC3_1_0_1);

    // Three channels: no configuration has them. The format stays set and names the element.
    EXPECT_EQ(unit.setFormat(kAudioUnitScope_Input, 0, 44100, 3), kAudioUnitErr_FormatNotSupported);
    AudioStreamBasicDescription format{};
    unit.get(kAudioUnitProperty_StreamFormat, &format, kAudioUnitScope_Input);
    EXPECT_EQ(format.mChannelsPerFrame, 3u);
    EXPECT_EQ(elementName(unit, kAudioUnitScope_Input, 0), "In 1-3");
    // The refused format still gives the element the usual three-channel tag, because the general
    // host table has sets of three channels.
    EXPECT_EQ(layoutTag(unit, kAudioUnitScope_Input, 0), kAudioChannelLayoutTag_MPEG_3_0_A);
    Source source;
    source.channels = {std::vector<float>(64)};
    // The refusal holds at the start too, so a host that ignores the error from setting the format
    // cannot run the unit with it.
    EXPECT_EQ(unit.start(source, 3, 2), kAudioUnitErr_FormatNotSupported);

    // The name is set before the unit is made, so the adapter knows its host from the start.
    toolbox::setProcessName("Digital Performer");
    AdapterUnit performer;
    EXPECT_EQ(performer.setFormat(kAudioUnitScope_Input, 0, 44100, 3), kAudioUnitErr_FormatNotSupported);
    // Digital Performer's table has no set of three channels, so no real tag fits. The Unknown tag
    // then carries the channel count in its low 16 bits.
    EXPECT_EQ(layoutTag(performer, kAudioUnitScope_Input, 0), kAudioChannelLayoutTag_Unknown | 3);
}

TEST_F(AUChannels, DigitalPerformerGetsFewerSetsAndMixedOutputFormats) {
    // The fake accepts every configuration, so any set absent from the list was left out by the
    // adapter's table for this host and not turned down by the plug-in.
    Made::config.acceptAnyConfig = true;
    Made::config.outputBuses = 2;
    // The name with a version number after it has to be recognised as well as the bare name used
    // above.
    toolbox::setProcessName("Digital Performer 11");
    AdapterUnit performer(Made::make);
    for (const Config& c : performer.wrapper()->configurations()) {
        EXPECT_NE(speakerCount(c.input), 3);
        EXPECT_NE(speakerCount(c.input), 5);
        EXPECT_NE(speakerCount(c.output), 3);
        EXPECT_NE(speakerCount(c.output), 5);
    }
    // Output buses of different formats: Digital Performer's way, and refused for anyone else.
    Source source;
    source.channels = {std::vector<float>(64), std::vector<float>(64)};
    ASSERT_EQ(performer.setFormat(kAudioUnitScope_Output, 1, 48000, 1), noErr);
    EXPECT_EQ(performer.start(source), noErr);
    // The second unit goes through the same steps with only the host name gone, so the different
    // result comes from the host alone.
    toolbox::setProcessName(nullptr);
    AdapterUnit other(Made::make);
    // Setting one bus to another format succeeds for any host; the buses are compared with each
    // other only when the unit starts.
    ASSERT_EQ(other.setFormat(kAudioUnitScope_Output, 1, 48000, 1), noErr);
    EXPECT_EQ(other.start(source), kAudioUnitErr_FormatNotSupported);
}

TEST_F(AUChannels, HostBuffersInTheirLayoutsOrderReachThePluginInSpeakerOrder) {
    Made::config.in = Made::config.out = 0x3F;
    AdapterUnit unit(Made::make);
    ASSERT_EQ(unit.setFormat(kAudioUnitScope_Input, 0, 48000, 6), noErr);
    AudioChannelLayout layout{};
    layout.mChannelLayoutTag = kAudioChannelLayoutTag_MPEG_5_1_D;  // C L R Ls Rs LFE
    ASSERT_EQ(unit.set(kAudioUnitProperty_AudioChannelLayout, layout, kAudioUnitScope_Input), noErr);
    Source source;
    // Each host buffer is filled with its own index, so an output value tells which buffer it was
    // read from.
    for (int c = 0; c < 6; ++c) source.channels.push_back(std::vector<float>(64, static_cast<float>(c)));
    ASSERT_EQ(unit.start(source, 6, 6), noErr);
    // The plug-in's order is L R C LFE Ls Rs. In the host's list L is at 1, R at 2, C at 0, LFE at
    // 5, Ls at 3 and Rs at 4; the unused entries 6 and 7 stay as they are.
    EXPECT_EQ(unit.wrapper()->inputChannelMap(), (au::ChannelMap{1, 2, 0, 5, 3, 4, 6, 7}));
    OutputList out(6, 64);
    ASSERT_EQ(unit.render(out, 64, 0), noErr);
    const float expected[] = {1, 2, 0, 5, 3, 4};  // the plug-in's left channel reads host buffer 1
    for (int c = 0; c < 6; ++c) EXPECT_EQ(out.channel(static_cast<UInt32>(c))[10], expected[c]) << c;

    // A map entry past the buffers the host gave reads silence, never past the list.
    std::vector<float> a(64, 1.0f), b(64, 2.0f), c(64, 3.0f), beyond(64, 9.0f);
    // AudioBufferList declares a single buffer, so the storage is sized by hand for six. The extra
    // three are real memory, and reading them would show up as a wrong value instead of a crash.
    std::vector<unsigned char> bytes(offsetof(AudioBufferList, mBuffers) + 6 * sizeof(AudioBuffer));
    auto* in = reinterpret_cast<AudioBufferList*>(bytes.data());
    in->mNumberBuffers = 3;
    // One channel of 256 bytes, which is 64 floats of 4 bytes.
    in->mBuffers[0] = {1, 256, a.data()};
    in->mBuffers[1] = {1, 256, b.data()};
    in->mBuffers[2] = {1, 256, c.data()};
    for (int k = 3; k < 6; ++k) in->mBuffers[k] = {1, 256, beyond.data()};  // past the count: not the host's
    OutputList outputs(6, 64);
    AudioUnitRenderActionFlags flags = 0;
    // Calls the adapter directly, so the shortened list reaches it as built here and not through
    // the input pull of a normal render.
    ASSERT_EQ(unit.wrapper()->ProcessBufferLists(flags, *in, *outputs.list(), 64), noErr);
    // The last call is the one just made; the render above has already recorded its own.
    const ProcessCall& call = Made::last->processCalls.back();
    // The map is applied by choosing pointers: the plug-in gets the host's own buffers, reordered
    // and not copied.
    EXPECT_EQ(call.inputs[0], b.data());
    EXPECT_EQ(call.inputs[1], c.data());
    EXPECT_EQ(call.inputs[2], a.data());
    // Speakers 3, 4 and 5 map to buffers 5, 3 and 4, all beyond the count of 3, so each must read
    // 0. A 9 here would mean the count was ignored.
    for (int k = 3; k < 6; ++k) EXPECT_EQ(call.inputs[static_cast<size_t>(k)][0], 0.0f) << k;
}

}  // namespace
}  // namespace vexo::testing
