// The VST2 adapter in-process, over the limiter and a fake plug-in, for what the module alone
// cannot show: the editor's edits, MIDI, time information, the arrangement tables and the scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "FakePlugin.h"
#include "ScriptedHost.h"
#include "VST2WrapperEffect.h"
#include "vst2/AEffEditor.h"

namespace vst2test {
namespace {

using vexo::PluginInterface;
using vexo::SpeakerMask;
using vexo::TimeInfo;
using vexo::testing::FakeConfig;
using vexo::testing::FakePlugin;
using vexo::vst2::VST2WrapperEffect;

// The adapter as the entry point makes it; the Effect handle closes it through the record.
struct Adapter {
    // Everything here is a raw pointer: the handle's destructor sends effClose, which frees the
    // adapter, so neither pointer may be used once the Adapter is gone. Each test declares its
    // ScriptedHost first, which keeps the host alive until the closing calls are done.
    explicit Adapter(PluginInterface* p) : plugin(p), fx(new VST2WrapperEffect(ScriptedHost::callback, p)) {}
    PluginInterface* plugin;
    VST2WrapperEffect* fx;
    // Must stay below fx: members are initialized in declaration order and this initializer reads
    // fx.
    Effect effect{fx->getAeffect()};
};

TEST(Vst2Effect, EditorEditsAreSentOnceAndHostSetsNever) {
    ScriptedHost host;
    Adapter a(vexo::createPluginInstance());
    // Goes straight to the plug-in, past the AEffect record, which is how the adapter tells an
    // edit from a host's set.
    a.plugin->setParameter(1, 0.3f);  // what the editor does
    const auto automate = host.callsOf(master::Automate);
    ASSERT_EQ(automate.size(), 1u);
    EXPECT_EQ(automate[0].index, 1);
    EXPECT_EQ(automate[0].opt, 0.3f);
    // exchange reads the flag and clears it, so the same check after the host's set proves that
    // the set raised it again.
    EXPECT_TRUE(a.fx->guiDirtyFlag().exchange(false));

    a.effect->setParameter(a.effect.get(), 1, 0.6f);
    // The log was not cleared, so a total still at 1 means that the host's set added no call.
    EXPECT_EQ(host.count(master::Automate), 1);
    EXPECT_TRUE(a.fx->guiDirtyFlag().exchange(false));  // the editor still follows

    // A gesture reaches the host as begin and end edit with the index.
    auto* fake = new FakePlugin(FakeConfig{});
    // Both adapters report to the same host and log. The first stays open but is not touched
    // again, so the edit calls counted below come from this one.
    Adapter b(fake);
    fake->gestureBegin(2);
    fake->gestureEnd(2);
    ASSERT_EQ(host.count(master::BeginEdit), 1);
    EXPECT_EQ(host.callsOf(master::BeginEdit)[0].index, 2);
    EXPECT_EQ(host.callsOf(master::EndEdit)[0].index, 2);
}

TEST(Vst2Effect, StateLoadsMarkTheEditorForRefresh) {
    ScriptedHost host;
    auto* fake = new FakePlugin(FakeConfig{});
    Adapter a(fake);
    unsigned char chunk[] = {9, 8, 7};
    // The byte count travels in value and the data in ptr; the three bytes must reach the plug-in
    // as one load, unchanged.
    a.effect.dispatch(op::SetChunk, 0, sizeof chunk, chunk);
    ASSERT_EQ(fake->loaded.size(), 1u);
    EXPECT_EQ(fake->loaded[0], (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_TRUE(a.fx->guiDirtyFlag().load());
}

// The bare chunk as effGetChunk hands it to the host.
std::vector<uint8_t> chunkOf(const Effect& effect) {
    // effGetChunk returns the size and stores the address of the data through ptr, so it is given
    // the address of a pointer and not a buffer to fill.
    void* data = nullptr;
    const auto size = effect.dispatch(op::GetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The memory stays the effect's own, so the bytes are copied out; the copy can then be loaded
    // into other adapters whatever happens to the source.
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The values a host's chunk restores are its own: automated back they would pass for edits
// (undo steps, automation written in write or latch mode). A preset the editor loads through
// its loadState native, which calls the plug-in directly, is automated.
TEST(Vst2Effect, HostChunkLoadsAreNotAutomatedButEditorLoadsAre) {
    ScriptedHost host;
    Adapter saved(vexo::createPluginInstance());
    // Only parameters 0 and 2 move away from their defaults. Both values are exact in binary, so
    // the checks after loading can compare with plain equality.
    saved.effect->setParameter(saved.effect.get(), 0, 0.25f);
    saved.effect->setParameter(saved.effect.get(), 2, 0.75f);
    std::vector<uint8_t> chunk = chunkOf(saved.effect);

    Adapter project(vexo::createPluginInstance());
    // Lowered first, so that finding it raised after effSetChunk can only be the work of that
    // load.
    project.fx->guiDirtyFlag() = false;
    // Drops what the set-up calls logged, so that the count of 0 below speaks for the chunk load
    // alone.
    host.clear();
    project.effect.dispatch(op::SetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
    EXPECT_EQ(project.effect.parameter(0), 0.25f);
    EXPECT_EQ(project.effect.parameter(2), 0.75f);
    EXPECT_EQ(host.count(master::Automate), 0);
    EXPECT_TRUE(project.fx->guiDirtyFlag().load());  // the editor still follows

    Adapter editor(vexo::createPluginInstance());
    host.clear();
    // The same bytes as above, but handed to the plug-in directly instead of through effSetChunk;
    // the route alone decides whether the host hears of the values.
    ASSERT_TRUE(editor.plugin->loadState(chunk.data(), static_cast<int32_t>(chunk.size())));
    const auto automate = host.callsOf(master::Automate);
    // Two calls and not one per parameter: parameter 1 holds its default both in the chunk and in
    // this new instance, so the load changes nothing there.
    ASSERT_EQ(automate.size(), 2u);
    EXPECT_EQ(automate[0].index, 0);
    EXPECT_EQ(automate[0].opt, 0.25f);
    EXPECT_EQ(automate[1].index, 2);
    EXPECT_EQ(automate[1].opt, 0.75f);
}

// A host value outside 0..1 is taken as the nearer end and NaN not at all, as the VST3 adapter
// takes them, so the value, the sound and what a saved chunk restores all agree.
TEST(Vst2Effect, OutOfRangeHostValuesSoundAndReloadAlike) {
    ScriptedHost host;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        VstInt32 index;  // 0 Threshold and 1 Ceiling (decibel law), 2 Release (time)
        float value, expected;
    } cases[] = {{0, -0.5f, 0.0f}, {0, 1.5f, 1.0f},  {1, -0.5f, 0.0f}, {1, 2.0f, 1.0f},
                 {2, 1.5f, 1.0f},  {2, -0.5f, 0.0f}, {0, nan, 0.4f}};
    for (const Case& c : cases) {
        // A new pair of adapters for each case, so no value or limiter state carries over from the
        // case before.
        Adapter set(vexo::createPluginInstance());
        // Starting from 0.4 separates a clamped value from an ignored one: -0.5 must end at 0,
        // while NaN must leave the 0.4 in place.
        set.effect->setParameter(set.effect.get(), c.index, 0.4f);
        set.effect->setParameter(set.effect.get(), c.index, c.value);
        EXPECT_EQ(set.effect.parameter(c.index), c.expected) << c.index << ": " << c.value;
        std::vector<uint8_t> chunk = chunkOf(set.effect);
        Adapter reloaded(vexo::createPluginInstance());
        reloaded.effect.dispatch(op::SetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
        // The value has been through the chunk, so this allows the few units of rounding of
        // EXPECT_FLOAT_EQ; the clamped value above is compared exactly.
        EXPECT_FLOAT_EQ(reloaded.effect.parameter(c.index), set.effect.parameter(c.index));

        // A loud signal, far above any threshold, through both.
        Channels in = testSignal(2, 2048, 3.0f), outSet(2, std::vector<float>(2048)), outReloaded = outSet;
        // Started only after the values are in place, so both resume with their final settings.
        // start announces blocks of 512, yet the call below passes 2048 frames, four times as
        // many.
        set.effect.start();
        reloaded.effect.start();
        set.effect.replacing(in, outSet, 2048);
        reloaded.effect.replacing(in, outReloaded, 2048);
        // Compared sample for sample without tolerance: if the sound followed the raw host value
        // while the chunk stored the clamped one, the two outputs would part here.
        EXPECT_EQ(outSet, outReloaded) << c.index << ": " << c.value;
    }
}

TEST(Vst2Effect, MidiAndSysExReachThePlugin) {
    ScriptedHost host;
    FakeConfig config;
    config.midiInputs = 1;
    auto* fake = new FakePlugin(config);
    Adapter a(fake);
    // Nothing has been dispatched yet, so the request for MIDI is made while the adapter is being
    // constructed, prompted by the plug-in's one MIDI input.
    EXPECT_EQ(host.count(master::WantMidi), 1);
    EXPECT_EQ(a.effect.dispatch(op::CanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);

    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof note;
    note.deltaFrames = 10;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 0x40;
    note.midiData[2] = 0x7F;
    char dump[] = {static_cast<char>(0xF0), 0x7E, 0x01, static_cast<char>(0xF7)};
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.deltaFrames = 3;
    sysex.dumpBytes = sizeof dump;
    sysex.sysexDump = dump;
    VstEvent other{};
    other.type = 99;
    // VstEvents declares a short array of event pointers, so a list of four is laid out in raw
    // bytes of the size vstEventsBytes gives.
    std::vector<unsigned char> storage(vstEventsBytes(4));
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = 4;
    VstEvent* entries[4] = {reinterpret_cast<VstEvent*>(&note), reinterpret_cast<VstEvent*>(&sysex), &other,
                            nullptr};
    // Copied by offset, because indexing events up to 3 would run past the array as declared,
    // though not past the storage.
    std::memcpy(storage.data() + offsetof(VstEvents, events), entries, sizeof entries);

    EXPECT_EQ(a.effect.dispatch(op::ProcessEvents, 0, 0, list), 1);
    // Of four entries one arrives as MIDI and one as SysEx; the unknown type 99 and the null
    // pointer have to be passed over without ending the list.
    ASSERT_EQ(fake->midi.size(), 1u);
    EXPECT_EQ(fake->midi[0].sampleOffset, 10);
    EXPECT_EQ(fake->midi[0].port, 0);
    // All 16 bytes are compared, so what follows the three bytes of the note must have been zeroed
    // and not left over.
    const uint8_t expected[16] = {0x90, 0x40, 0x7F, 0x00};
    EXPECT_EQ(std::memcmp(fake->midi[0].data, expected, 16), 0);
    ASSERT_EQ(fake->sysex.size(), 1u);
    EXPECT_EQ(fake->sysex[0], (std::vector<uint8_t>{0xF0, 0x7E, 0x01, 0xF7}));
    EXPECT_EQ(a.effect.dispatch(op::ProcessEvents, 0, 0, nullptr), 0);
}

// The plug-in's time request answered from the host's record, field by field.
TEST(Vst2Effect, TimeInformationTable) {
    ScriptedHost host;
    auto* fake = new FakePlugin(FakeConfig{});
    Adapter a(fake);
    // Fills the record with 0x5A before asking, so a field the adapter forgets to write shows up
    // as garbage instead of a believable zero. The 777 marks the one field it must leave alone.
    auto request = [&](int32_t size = sizeof(TimeInfo)) {
        TimeInfo info;
        std::memset(&info, 0x5A, sizeof info);
        info.continuousTimeSamples = 777;
        const int32_t result = fake->callCallback(vexo::CALLBACK_TIME_INFO, "", &info, size, vexo::EXT_WRITE);
        return std::make_pair(result, info);
    };

    // No record: 0, and the defaults.
    auto [none, defaults] = request();
    // The result is 0 but the record is written all the same, unlike the refusal of a short record
    // further down.
    EXPECT_EQ(none, 0);
    EXPECT_EQ(defaults.state, 0u);
    EXPECT_EQ(defaults.sampleRate, 44100.0);
    EXPECT_EQ(defaults.tempo, 120.0);
    EXPECT_EQ(defaults.timeSigNumerator, 4);
    EXPECT_EQ(defaults.timeSigDenominator, 4);
    EXPECT_EQ(defaults.frameRateFramesPerSecond, 25u);
    EXPECT_EQ(defaults.frameRateFlags, 0u);
    EXPECT_EQ(defaults.projectTimeSamples, 0);
    EXPECT_EQ(defaults.continuousTimeSamples, 777);  // left as the caller gave it
    // The value of audioMasterGetTime is a mask of the fields wanted. 0xFE00 sets bits 9 to 15,
    // from the musical position (0x200) to the MIDI clock (0x8000); nanoseconds (0x100) are not
    // asked for.
    EXPECT_EQ(host.callsOf(master::GetTime).back().value, 0xFE00);

    // A short record is refused and nothing is written.
    {
        TimeInfo info;
        std::memset(&info, 0x5A, sizeof info);
        const TimeInfo before = info;
        EXPECT_EQ(fake->callCallback(vexo::CALLBACK_TIME_INFO, "", &info, 100, vexo::EXT_WRITE), 0);
        EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
    }

    VstTimeInfo time{};
    // The host keeps the pointer and not a copy, so the later changes to time reach the adapter
    // without setting it again.
    host.time = &time;
    EXPECT_EQ(request().first, 0);  // a sample rate of 0: no answer

    time.sampleRate = 48000.0;
    time.samplePos = 12345.75;
    // More than 32 bits can hold, so the nanosecond row of the table would also catch a narrowed
    // conversion.
    time.nanoSeconds = 5e9;
    time.ppqPos = 33.5;
    time.tempo = 97.0;
    time.barStartPos = 32.0;
    time.cycleStartPos = 16.0;
    time.cycleEndPos = 48.0;
    time.timeSigNumerator = 7;
    time.timeSigDenominator = 8;
    time.smpteOffset = 80;
    time.smpteFrameRate = kVstSmpte2997dfps;
    time.samplesToNextClock = 12;
    // Transport bits only, with none that declares a field valid: the tempo, positions and
    // signature filled in above have to be ignored for now.
    time.flags = kVstTransportPlaying | kVstTransportCycleActive | kVstTransportRecording;
    auto [plain, transport] = request();
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(transport.state, 2u | 4u | 8u);
    EXPECT_EQ(transport.sampleRate, 48000.0);
    // The fraction is cut off, not rounded: 12345.75 gives 12345.
    EXPECT_EQ(transport.projectTimeSamples, 12345);
    EXPECT_EQ(transport.tempo, 120.0);  // not valid: the default stays
    EXPECT_EQ(transport.projectTimeMusic, 0.0);

    struct Flag {
        VstInt32 vst;
        uint32_t state;
        bool (*check)(const TimeInfo&);
    };
    // Each row names one validity flag, the state bit it must turn into and a check that the field
    // behind it came across.
    const Flag flags[] = {
        {kVstClockValid, 0x8000, [](const TimeInfo& t) { return t.samplesToNextClock == 12; }},
        {kVstNanosValid, 0x100, [](const TimeInfo& t) { return t.systemTime == 5000000000; }},
        {kVstCyclePosValid, 0x1000,
         [](const TimeInfo& t) { return t.cycleStartMusic == 16 && t.cycleEndMusic == 48; }},
        {kVstTempoValid, 0x400, [](const TimeInfo& t) { return t.tempo == 97.0; }},
        {kVstTimeSigValid, 0x2000,
         [](const TimeInfo& t) { return t.timeSigNumerator == 7 && t.timeSigDenominator == 8; }},
        {kVstPpqPosValid, 0x200, [](const TimeInfo& t) { return t.projectTimeMusic == 33.5; }},
        {kVstBarsValid, 0x800, [](const TimeInfo& t) { return t.barPositionMusic == 32.0; }},
        {kVstSmpteValid, 0x4000,
         [](const TimeInfo& t) {
             return t.smpteOffsetSubframes == 80 && t.frameRateFramesPerSecond == 30 && t.frameRateFlags == 3;
         }},
    };
    for (const Flag& f : flags) {
        // Assigned and not added, so each answer must carry exactly one state bit; the transport
        // bits and the previous row's flag have to disappear.
        time.flags = f.vst;
        auto [result, info] = request();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(info.state, f.state) << f.vst;
        EXPECT_TRUE(f.check(info)) << f.vst;
    }

    // Flag 1 marks the rates slowed by 1000/1001 and flag 2 drop-frame: code 2 (29.97) gives 30
    // with 1, code 5 (30 drop) gives 30 with 2, code 4 (29.97 drop) gives 30 with 3. The codes
    // without a rate, 8, 9, 14 and -1, fall back to the default 25.
    const struct {
        VstInt32 code;
        uint32_t fps, flags;
    } rates[] = {{0, 24, 0},  {1, 25, 0},  {2, 30, 1},  {3, 30, 0}, {4, 30, 3},  {5, 30, 2},
                 {6, 24, 0},  {7, 24, 0},  {8, 25, 0},  {9, 25, 0}, {10, 24, 1}, {11, 25, 1},
                 {12, 60, 1}, {13, 60, 0}, {14, 25, 0}, {-1, 25, 0}};
    time.flags = kVstSmpteValid;
    for (const auto& r : rates) {
        time.smpteFrameRate = r.code;
        auto info = request().second;
        EXPECT_EQ(info.frameRateFramesPerSecond, r.fps) << r.code;
        EXPECT_EQ(info.frameRateFlags, r.flags) << r.code;
    }
}

// processReplacing hands the host's transport to the plug-in and resumes it first when needed.
TEST(Vst2Effect, ProcessCarriesTransportAndResumes) {
    ScriptedHost host;
    auto* fake = new FakePlugin(FakeConfig{});
    Adapter a(fake);
    host.answers[master::GetCurrentProcessLevel] = kVstProcessLevelOffline;
    VstTimeInfo time{};
    time.sampleRate = 48000.0;
    time.samplePos = 4096.9;
    time.tempo = 140.0;
    time.flags = kVstTempoValid | kVstTransportPlaying;
    host.time = &time;
    Channels in = testSignal(2, 32), out(2, std::vector<float>(32));
    // Neither effOpen nor effMainsChanged was sent, so the resume seen below is the work of this
    // call.
    a.effect.replacing(in, out, 32);
    EXPECT_TRUE(fake->resumed);
    EXPECT_TRUE(fake->offline);
    EXPECT_TRUE(fake->playing);
    EXPECT_EQ(fake->tempo, 140.0);
    ASSERT_EQ(fake->processCalls.size(), 1u);
    EXPECT_EQ(fake->processCalls[0].samplePosition, 4096);
    // A block asks for less than the plug-in's own request does: 0x402 is the tempo flag 0x400
    // with the playing flag 0x2.
    EXPECT_EQ(host.callsOf(master::GetTime)[0].value, 0x402);

    host.time = nullptr;
    host.answers[master::GetCurrentProcessLevel] = kVstProcessLevelRealtime;
    a.effect.replacing(in, out, 32);
    // Without a record the position is given as -1, not as 0, which would be the start of the
    // project.
    EXPECT_EQ(fake->processCalls[1].samplePosition, -1);
    // The process level is asked again for a later block, so a host may switch between offline and
    // realtime without suspending the effect.
    EXPECT_FALSE(fake->offline);
    EXPECT_EQ(fake->tempo, 140.0);  // kept
}

TEST(Vst2Effect, LatencyChangesReachTheHost) {
    ScriptedHost host;
    FakeConfig config;
    config.latency = 0;
    auto* fake = new FakePlugin(config);
    Adapter a(fake);
    a.effect.start();
    Channels in = testSignal(2, 16), out(2, std::vector<float>(16));
    a.effect.replacing(in, out, 16);
    EXPECT_EQ(host.count(master::IOChanged), 0);
    // Changed behind the adapter's back while it runs; it is noticed when the next block is
    // processed.
    fake->config.latency = 128;
    a.effect.replacing(in, out, 16);
    EXPECT_EQ(host.count(master::IOChanged), 1);
    EXPECT_EQ(a.effect->initialDelay, 128);
    // A third block at the same latency must stay silent, as the host is told of a change and not
    // of a state.
    a.effect.replacing(in, out, 16);
    EXPECT_EQ(host.count(master::IOChanged), 1);
    // The latency is part of the tail, so the answer has grown to 138 along with it.
    EXPECT_EQ(a.effect.dispatch(op::GetTailSize), 128 + 10);
}

TEST(Vst2Effect, ChannelScanCountsEverySupportedConfiguration) {
    ScriptedHost host;
    FakeConfig quadro;
    // 0x33 has four bits set, one per speaker, hence the four channels on each side.
    quadro.in = quadro.out = 0x33;
    Adapter a(new FakePlugin(quadro));
    EXPECT_EQ(a.effect->numInputs, 4);
    EXPECT_EQ(a.effect->numOutputs, 4);
    VstSpeakerArrangement *in = nullptr, *out = nullptr;
    // The effect hands out pointers to its arrangements: the address for the input one goes in
    // value, that for the output one in ptr.
    a.effect.dispatch(op::GetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
    EXPECT_EQ(in->type, kSpeakerArr40Music);
    EXPECT_EQ(in->numChannels, 4);

    FakeConfig buses;
    buses.outputBuses = 3;  // stereo in, three stereo buses out
    Adapter b(new FakePlugin(buses));
    EXPECT_EQ(b.effect->numInputs, 2);
    EXPECT_EQ(b.effect->numOutputs, 6);

    FakeConfig any;
    any.acceptAnyConfig = true;
    Adapter c(new FakePlugin(any));
    // A plug-in that accepts every configuration gives the scan nothing to stop at, so the counts
    // must come from the adapter's own limits.
    EXPECT_EQ(c.effect->numInputs, 12);
    EXPECT_EQ(c.effect->numOutputs, 1024);
}

// An identifier comes from "vstid", else from the plug-in's "vstuid", else from the name.
TEST(Vst2Effect, UniqueIdWithoutTheDescriptionKey) {
    ScriptedHost host;
    Adapter a(new FakePlugin(FakeConfig{}));
    EXPECT_EQ(a.effect->uniqueID, vexo::vst2::fallbackUniqueId("Fake"));
    EXPECT_NE(a.effect->uniqueID, 0);
    EXPECT_EQ(vexo::vst2::fallbackUniqueId("Fake"), vexo::vst2::fallbackUniqueId("Fake"));
    // One letter apart is enough to get another id; the line above requires the same name to give
    // the same id again.
    EXPECT_NE(vexo::vst2::fallbackUniqueId("Fake"), vexo::vst2::fallbackUniqueId("Fakf"));

    struct Answering : FakePlugin {
        using FakePlugin::FakePlugin;
        bool extension(const char* name, void* buffer, int32_t size, uint32_t flags) override {
            // The base still runs first, so that the fake goes on recording what it is told, the
            // host name checked below included; only the answer is replaced.
            FakePlugin::extension(name, buffer, size, flags);
            if (std::strcmp(name, "vstuid") != 0) return false;
            const int32_t id = 0x12345678;
            std::memcpy(buffer, &id, 4);
            return true;
        }
    };
    Adapter b(new Answering(FakeConfig{}));
    EXPECT_EQ(b.effect->uniqueID, 0x12345678);
    // The host name went to the plug-in: vendor, a blank, product.
    EXPECT_EQ(static_cast<FakePlugin*>(b.plugin)->hostName, " ");
}

TEST(Vst2Effect, ArrangementTablesRoundTripWithTheirFallbacks) {
    using vexo::vst2::toToolkitLayoutFromVst2;
    using vexo::vst2::toVst2ArrangementType;
    VstSpeakerArrangement a{};
    for (VstInt32 type = kSpeakerArrEmpty; type <= kSpeakerArr102; ++type) {
        // These two-channel types cannot round trip: the fallback rows below show two of them
        // reading as the same mask 3, which can turn back into only one type.
        if (type >= kSpeakerArrStereoSurround && type <= kSpeakerArrStereoCLfe) continue;
        a.type = type;
        a.numChannels = 3;  // not read for a type in the table
        const SpeakerMask mask = toToolkitLayoutFromVst2(a);
        EXPECT_EQ(toVst2ArrangementType(mask), type) << type;
        // From three channels up, the layout must also be among the candidates for its speaker
        // count, or a type the host can name would be missing from that list.
        if (type >= kSpeakerArr30Cine) {
            const auto layouts = vexo::vst2::candidateLayouts(vexo::speakerCount(mask));
            EXPECT_NE(std::find(layouts.masks, layouts.masks + layouts.count, mask),
                      layouts.masks + layouts.count)
                << type;
        }
    }
    // Without a table entry the channel count decides. In these rows an odd count gives the single
    // speaker 4 (3 and 1 do) and an even one the pair 3 (6, 2 and 0 do).
    const struct {
        VstInt32 type, channels;
        SpeakerMask mask;
    } fallbacks[] = {{kSpeakerArrUserDefined, 3, 4},
                     {kSpeakerArrUserDefined, 6, 3},
                     {kSpeakerArrStereoSurround, 2, 3},
                     {kSpeakerArrStereoCLfe, 2, 3},
                     {77, 1, 4},
                     {-5, 0, 3}};
    for (const auto& f : fallbacks) {
        a.type = f.type;
        a.numChannels = f.channels;
        EXPECT_EQ(toToolkitLayoutFromVst2(a), f.mask) << f.type;
    }
    // 0xB has three bits set and 0x30 has two; both lack a type of their own, and the odd one
    // becomes mono, the even one stereo.
    EXPECT_EQ(toVst2ArrangementType(0xB), kSpeakerArrMono);  // three channels, no type of its own
    EXPECT_EQ(toVst2ArrangementType(0x30), kSpeakerArrStereo);
    EXPECT_EQ(vexo::vst2::candidateLayouts(10).count, 0);
    EXPECT_EQ(vexo::vst2::candidateLayouts(13).count, 0);
}

// The effect is the editor's only owner; closing deletes it once, before the effect goes.
TEST(Vst2Effect, EditorIsDeletedOnceBeforeTheEffect) {
    ScriptedHost host;
    struct Editor : AEffEditor {
        // Counts through a pointer to the test's own variable, since the editor is gone by the
        // time the count is read.
        Editor(AudioEffect* effect, int* deleted) : AEffEditor(effect), deleted(deleted) {}
        ~Editor() override {
            ++*deleted;
            // The effect is still whole here.
            EXPECT_NE(static_cast<VST2WrapperEffect*>(effect)->getPlugin(), nullptr);
        }
        int* deleted;
    };
    int deleted = 0;
    {
        // The inner scope ends the adapter, and with it the editor, before the count is checked.
        Adapter a(vexo::createPluginInstance());
        a.fx->setEditor(new Editor(a.fx, &deleted));
        // 0x31 is 0x01 for an editor, 0x10 for processReplacing and 0x20 for chunks; setEditor has
        // to bring in the first.
        EXPECT_EQ(a.effect->flags, 0x31);
    }
    EXPECT_EQ(deleted, 1);
}

}  // namespace
}  // namespace vst2test
