// The built Linux VST2 module, loaded with dlopen and driven as a host drives it: only through
// the AEffect record, with literal opcode numbers, against a scripted host callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BuiltModule.h"

namespace vst2test {
namespace {

TEST_F(Vst2Module, ExportsOnlyTheThreeEntryPoints) {
    // Comparing sets makes the check exact: one extra exported symbol fails it as surely as a
    // missing one. The names are read from the file itself, not asked of the loaded module.
    EXPECT_EQ(readElfNames(VEXO_VST2_MODULE).exported,
              (std::set<std::string>{"VSTPluginMain", "main_macho", "main"}));
    for (const char* name : {"VSTPluginMain", "main_macho", "main"}) {
        AEffect* e = module.entry(name)(ScriptedHost::callback);
        ASSERT_NE(e, nullptr) << name;
        Effect effect(e);
        EXPECT_EQ(effect->uniqueID, 0x42725678) << name;
    }
    // Run as a program, `main` receives argc: no effect, no host call.
    host.clear();
    // The value 2 is argc for a program run with one argument. Calling through it would crash, so
    // coming back with null also shows that it was never used as a callback.
    EXPECT_EQ(module.entry("main")(reinterpret_cast<audioMasterCallback>(std::uintptr_t{2})), nullptr);
}

TEST_F(Vst2Module, VersionZeroGivesNullAndCreatesNothing) {
    host.answers[master::Version] = 0;
    EXPECT_EQ(module.entry("VSTPluginMain")(ScriptedHost::callback), nullptr);
    // The calls are copied before the null callback is tried below, so the count covers the
    // version query alone.
    const auto calls = host.calls();
    ASSERT_EQ(calls.size(), 1u);  // the version query, and no plug-in asking anything more
    EXPECT_EQ(calls[0].opcode, master::Version);
    // No effect exists yet when the version is asked, so the query has to arrive without an
    // AEffect record.
    EXPECT_FALSE(calls[0].withEffect);
    EXPECT_EQ(module.entry("main_macho")(nullptr), nullptr);
}

TEST_F(Vst2Module, RecordDescribesTheLimiter) {
    auto fx = create();
    EXPECT_EQ((*fx)->magic, 0x56737450);     // 'VstP'
    EXPECT_EQ((*fx)->uniqueID, 0x42725678);  // 'BrVx'
    EXPECT_EQ((*fx)->numParams, 4);
    EXPECT_EQ((*fx)->numPrograms, 1);
    EXPECT_EQ((*fx)->numInputs, 2);
    EXPECT_EQ((*fx)->numOutputs, 2);
    EXPECT_EQ((*fx)->initialDelay, 64);
    EXPECT_EQ((*fx)->ioRatio, 1.0f);
    // 0x31 is 0x01 + 0x10 + 0x20, one bit for each of the three abilities; any further flag set
    // would fail the comparison.
    EXPECT_EQ((*fx)->flags, 0x31);  // an editor, replacing processing, chunks
    // The two audio entries must be different functions, because process adds to the host's
    // buffers while processReplacing overwrites them.
    EXPECT_NE((*fx)->process, (*fx)->processReplacing);
    EXPECT_EQ((*fx)->resvd1, 0);
    EXPECT_EQ((*fx)->user, nullptr);
}

// Text opcodes write at most the host's buffer for each: the byte after it keeps its canary.
TEST_F(Vst2Module, DispatcherTableKeepsWithinEveryBuffer) {
    auto fx = create();
    fx->start();
    struct Row {
        VstInt32 opcode, index;
        size_t bytes;  // what the host gives
        const char* text;
        VstIntPtr result;
    };
    // The result column follows the opcode, not the text: the plain program and parameter texts
    // return 0 even when written, while the indexed program name and the effect, vendor and
    // product names return 1. The limiter has parameters 0 to 3, so the rows with index 4 and -1
    // must come back as empty strings, not leave the buffer untouched.
    const Row rows[] = {
        {op::GetProgramName, 0, 24, "Default", 0},
        {op::GetParamLabel, 0, 9, "", 0},
        {op::GetParamDisplay, 0, 9, "0.0dB", 0},
        {op::GetParamDisplay, 2, 9, "200.0ms", 0},
        {op::GetParamDisplay, 3, 9, "Off", 0},
        {op::GetParamDisplay, 4, 9, "", 0},
        {op::GetParamName, 0, 32, "Threshold", 0},
        {op::GetParamName, 3, 32, "A.Release", 0},
        {op::GetParamName, -1, 32, "", 0},
        {op::GetProgramNameIndexed, 0, 24, "Default", 1},
        {op::GetEffectName, 0, 32, "Vexo Limiter", 1},
        {op::GetVendorString, 0, 64, "Orlen Brask", 1},
        {op::GetProductString, 0, 64, "Vexo Limiter", 1},
    };
    for (const Row& row : rows) {
        // The 16 bytes beyond the host's size are the canary. The filler is not zero, so a text
        // written without its terminator runs on into 0xCD and fails the string comparison.
        std::vector<unsigned char> buffer(row.bytes + 16, 0xCD);
        EXPECT_EQ(fx->dispatch(row.opcode, row.index, 0, buffer.data()), row.result) << row.opcode;
        const auto* text = reinterpret_cast<const char*>(buffer.data());
        EXPECT_STREQ(text, row.text) << row.opcode << " " << row.index;
        EXPECT_LT(std::strlen(text), row.bytes);
        // Checking starts at the first byte the host did not give. For a 9 byte label the buffer
        // holds 25 bytes, and bytes 9 to 24 must still be 0xCD; what lies between the terminator
        // and byte 9 is not checked.
        for (size_t i = row.bytes; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xCD) << row.opcode << " byte " << i;
    }
    // Null buffers are refused, not written.
    for (VstInt32 opcode : {op::GetProgramName, op::GetParamDisplay, op::GetParamName, op::GetEffectName,
                            op::GetVendorString, op::GetProductString})
        EXPECT_EQ(fx->dispatch(opcode, 0, 0, nullptr), 0);

    struct Answer {
        VstInt32 opcode, index;
        VstIntPtr value;
        const char* text;
        VstIntPtr result;
    };
    // CanDo has three answers: 1 for yes, -1 for a definite no and 0 for not known. The MIDI
    // questions expect the definite no, while "bypass" and a null question expect 0.
    // CanBeAutomated turns from 1 to 0 at index 4, the first one past the parameters.
    const Answer answers[] = {
        {op::GetPlugCategory, 0, 0, nullptr, 1},
        {op::GetVendorVersion, 0, 0, nullptr, 0x20000},
        {op::GetVstVersion, 0, 0, nullptr, 2400},
        {op::GetTailSize, 0, 0, nullptr, 64},
        {op::GetProgram, 0, 0, nullptr, 0},
        {op::Identify, 0, 0, nullptr, 0x4E764566},
        {op::SetBypass, 0, 1, nullptr, 0},  // no soft bypass
        {op::StartProcess, 0, 0, nullptr, 0},
        {op::StopProcess, 0, 0, nullptr, 0},
        {op::CanBeAutomated, 0, 0, nullptr, 1},
        {op::CanBeAutomated, 3, 0, nullptr, 1},
        {op::CanBeAutomated, 4, 0, nullptr, 0},
        {op::CanDo, 0, 0, "receiveVstMidiEvent", -1},
        {op::CanDo, 0, 0, "receiveVstEvents", -1},
        {op::CanDo, 0, 0, "sendVstMidiEvents", -1},
        {op::CanDo, 0, 0, "receiveVstTimeInfo", 1},
        {op::CanDo, 0, 0, "conformsToWindowRules", 1},
        {op::CanDo, 0, 0, "bypass", 0},
        {op::CanDo, 0, 0, nullptr, 0},
    };
    for (const Answer& a : answers)
        EXPECT_EQ(fx->dispatch(a.opcode, a.index, a.value, const_cast<char*>(a.text)), a.result)
            << a.opcode << " " << (a.text ? a.text : "");
    // With a single program there is nothing to select or rename. The results of both calls are
    // ignored; only the name read back counts, and it must still be "Default".
    fx->dispatch(op::SetProgram, 0, 0);
    fx->dispatch(op::SetProgramName, 0, 0, const_cast<char*>("Other"));
    EXPECT_EQ(fx->text(op::GetProgramName), "Default");
}

TEST_F(Vst2Module, String2ParameterReadsTheParametersOwnTexts) {
    auto fx = create();
    // A null text is a question, not a value: it returns 1 if the parameter can be set from text,
    // and the parameter must stay where it was.
    EXPECT_EQ(fx->dispatch(op::String2Parameter, 0, 0, nullptr), 1);  // texts are accepted
    EXPECT_EQ(fx->parameter(0), 1.0f);
    // A text that cannot be read returns 0 and must leave the old value in place, not fall back to
    // zero.
    EXPECT_EQ(fx->dispatch(op::String2Parameter, 0, 0, const_cast<char*>("abc")), 0);
    EXPECT_EQ(fx->parameter(0), 1.0f);
    EXPECT_EQ(fx->dispatch(op::String2Parameter, 0, 0, const_cast<char*>("-6")), 1);
    EXPECT_FLOAT_EQ(fx->parameter(0), 0.6963463f);
    // The switch takes its own words only, so "Yes" is refused. "ON" is accepted although the
    // display writes "Off" in mixed case, so capitals do not matter here.
    EXPECT_EQ(fx->dispatch(op::String2Parameter, 3, 0, const_cast<char*>("Yes")), 0);
    EXPECT_EQ(fx->dispatch(op::String2Parameter, 3, 0, const_cast<char*>("ON")), 1);
    EXPECT_EQ(fx->parameter(3), 1.0f);
    // The same null question that gives 1 for parameter 0 gives 0 here, because index 4 is past
    // the last parameter.
    EXPECT_EQ(fx->dispatch(op::String2Parameter, 4, 0, nullptr), 0);
    EXPECT_EQ(fx->dispatch(op::String2Parameter, -1, 0, const_cast<char*>("1")), 0);
    EXPECT_EQ(host.count(master::Automate), 0);  // host-made changes are not echoed
}

TEST_F(Vst2Module, HostSetParametersAreNotEchoed) {
    auto fx = create();
    (*fx)->setParameter(fx->get(), 1, 0.25f);
    (*fx)->setParameter(fx->get(), 2, 0.75f);
    // 0.25 and 0.75 are exact in a float, so plain equality is right: the host must read back the
    // very value it set.
    EXPECT_EQ(fx->parameter(1), 0.25f);
    EXPECT_EQ(fx->parameter(2), 0.75f);
    (*fx)->setParameter(fx->get(), 9, 0.5f);  // out of range: ignored
    // Reading out of range gives 0, so the 0.5 sent to index 9 was not kept anywhere the host can
    // see.
    EXPECT_EQ(fx->parameter(9), 0.0f);
    EXPECT_EQ(host.count(master::Automate), 0);
}

// GetChunk returns the size and hands out a pointer to the plug-in's own memory. The bytes are
// copied here so that the result no longer depends on that buffer; a failed or empty save becomes
// an empty vector.
std::vector<unsigned char> chunkOf(const Effect& fx) {
    void* data = nullptr;
    const VstIntPtr size = fx.dispatch(op::GetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
}

TEST_F(Vst2Module, ChunkRoundTripsIntoASecondInstanceAndIntoItself) {
    auto first = create();
    for (VstInt32 i = 0; i < 4; ++i)
        (*first)->setParameter(first->get(), i, 0.1f + 0.2f * static_cast<float>(i));
    const std::vector<unsigned char> chunk = chunkOf(*first);
    ASSERT_EQ(chunk.size(), 76u);  // the bare chunk: records 0x81 ... and the terminator
    // Read as little-endian words, the marker is the top byte of a word: index 3 for the first
    // record, and the last of the four bytes for the terminator.
    EXPECT_EQ(chunk[3], 0x81);
    EXPECT_EQ(std::vector<unsigned char>(chunk.end() - 4, chunk.end()),
              (std::vector<unsigned char>{0, 0, 0, 0x80}));

    auto second = create();
    // SetChunk takes a writable pointer, so it gets a copy and the original stays intact for the
    // byte comparison below.
    std::vector<unsigned char> copy = chunk;
    EXPECT_EQ(second->dispatch(op::SetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data()), 0);
    // The four values set above are 0.1, 0.3, 0.5 and 0.7. As they all differ, two parameters
    // swapped on the way would show up here.
    for (VstInt32 i = 0; i < 4; ++i) EXPECT_EQ(second->parameter(i), first->parameter(i)) << i;
    EXPECT_EQ(chunkOf(*second), chunk);

    // The host hands back the plug-in's own buffer, as a bank (index 0) and as a preset (1).
    for (VstInt32 preset : {0, 1}) {
        (*first)->setParameter(first->get(), 0, 0.5f);
        void* own = nullptr;
        // The state is saved while parameter 0 is 0.5, then the parameter moves to 0.9. Loading
        // must bring back 0.5, so the buffer has to keep the saved state and not follow the live
        // one.
        const VstIntPtr size = first->dispatch(op::GetChunk, preset, 0, &own);
        (*first)->setParameter(first->get(), 0, 0.9f);
        // The pointer goes back without a copy, so the plug-in reads from memory it owns itself;
        // loading must not overwrite or free that memory before it has been read.
        EXPECT_EQ(first->dispatch(op::SetChunk, preset, size, own), 0);
        EXPECT_EQ(first->parameter(0), 0.5f);
    }
    // Nothing to load: nothing changes.
    EXPECT_EQ(first->dispatch(op::SetChunk, 0, 0, copy.data()), 0);
    // SetChunk returns 0 for a successful load as well, so the result proves nothing by itself.
    // The unchanged 0.5 below is what shows that a null pointer and a zero size were both ignored.
    EXPECT_EQ(first->dispatch(op::SetChunk, 0, 76, nullptr), 0);
    EXPECT_EQ(first->parameter(0), 0.5f);
}

TEST_F(Vst2Module, ArrangementsNegotiateWithTheMonoFallback) {
    auto fx = create();
    auto arrangement = [](VstInt32 type, VstInt32 channels) {
        auto a = std::make_unique<VstSpeakerArrangement>();
        std::memset(a.get(), 0, sizeof *a);
        a->type = type;
        a->numChannels = channels;
        return a;
    };
    // The input record's address comes back through the value argument and the output's through
    // the pointer. The -99 stands for a pointer left null, a type that no arrangement in this test
    // uses.
    auto types = [&]() {
        VstSpeakerArrangement *in = nullptr, *out = nullptr;
        EXPECT_EQ(fx->dispatch(op::GetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
        return std::make_pair(in ? in->type : -99, out ? out->type : -99);
    };
    EXPECT_EQ(types(), std::make_pair(1, 1));  // stereo from the start

    auto mono = arrangement(0, 1), stereo = arrangement(1, 2), surround = arrangement(15, 6);
    auto set = [&](VstSpeakerArrangement* in, VstSpeakerArrangement* out) {
        return fx->dispatch(op::SetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(in), out);
    };
    EXPECT_EQ(set(mono.get(), mono.get()), 1);
    EXPECT_EQ(types(), std::make_pair(0, 0));
    EXPECT_EQ(set(surround.get(), surround.get()), 0);  // refused: nothing changes
    EXPECT_EQ(types(), std::make_pair(0, 0));
    // This mixed pair is also the state for the pin checks below: they expect a mono input pin and
    // a stereo output pin.
    EXPECT_EQ(set(mono.get(), stereo.get()), 1);  // the plug-in runs stereo, the host's records stay
    EXPECT_EQ(types(), std::make_pair(0, 1));
    EXPECT_EQ(set(nullptr, stereo.get()), 0);

    VstPinProperties pin;
    // The filler makes sure that the fields compared below were really written, since a zeroed
    // record could pass for a mono arrangement type.
    std::memset(&pin, 0xCD, sizeof pin);
    ASSERT_EQ(fx->dispatch(op::GetOutputProperties, 1, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Out 2/3");
    EXPECT_STREQ(pin.shortLabel, "O2/3");
    // The bits are active (1), stereo (2) and speaker arrangement valid (4). The stereo output
    // gives 7, while the mono input further down lacks the stereo bit and gives 5.
    EXPECT_EQ(pin.flags, 1 | 2 | 4);
    EXPECT_EQ(pin.arrangementType, 1);
    ASSERT_EQ(fx->dispatch(op::GetInputProperties, 0, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "In 1");
    EXPECT_STREQ(pin.shortLabel, "I1");
    EXPECT_EQ(pin.flags, 1 | 4);
    EXPECT_EQ(pin.arrangementType, 0);
    // The record announces two inputs, so index 2 is the first one refused.
    EXPECT_EQ(fx->dispatch(op::GetInputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(fx->dispatch(op::GetOutputProperties, -1, 0, &pin), 0);
}

// Without effMainsChanged the first block resumes the plug-in; at the defaults the limiter is
// the identity delayed by its 64 samples.
TEST_F(Vst2Module, DefaultsAreTheInputDelayedWithoutAResume) {
    auto fx = create();
    fx->start(44100.0f, 512, false);
    // The outputs start at 7.0 so that a block the plug-in never wrote cannot pass for the 64
    // samples of silence expected first.
    Channels in = testSignal(2, 512), out(2, std::vector<float>(512, 7.0f));
    fx->replacing(in, out, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i) ASSERT_EQ(out[c][i], i < 64 ? 0.0f : in[c][i - 64]) << c << " " << i;
}

TEST_F(Vst2Module, MonoInputFeedsBothPluginInputs) {
    auto fx = create();
    VstSpeakerArrangement mono{}, stereo{};
    mono.type = 0;
    mono.numChannels = 1;
    stereo.type = 1;
    stereo.numChannels = 2;
    ASSERT_EQ(fx->dispatch(op::SetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&mono), &stereo), 1);
    fx->start();
    Channels in = testSignal(2, 256), out(2, std::vector<float>(256, 7.0f));
    fx->replacing(in, out, 256);
    // The loop starts at 64 because earlier samples hold only the delay's silence, and i - 64
    // would point before the input. Sample 100 of both outputs, for example, must equal sample 36
    // of the first input.
    for (int i = 64; i < 256; ++i) {
        ASSERT_EQ(out[0][i], in[0][i - 64]) << i;
        ASSERT_EQ(out[1][i], in[0][i - 64]) << i;  // not the host's second input
    }
}

// A mono configuration still writes the host's second output: a copy of the first.
TEST_F(Vst2Module, MonoConfigurationLeavesNoStaleOutput) {
    auto fx = create();
    VstSpeakerArrangement mono{};
    mono.type = 0;
    mono.numChannels = 1;
    ASSERT_EQ(fx->dispatch(op::SetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&mono), &mono), 1);
    fx->start();
    Channels in = testSignal(2, 256), out(2, std::vector<float>(256, 7.0f));
    fx->replacing(in, out, 256);
    // Equality alone would also hold if both channels still had their 7.0 filler. The next line
    // rules that out: output sample 100 must be input sample 36, 64 samples earlier.
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(out[0][100], in[0][36]);
}

TEST_F(Vst2Module, AccumulatingProcessAddsToTheHostsBuffers) {
    // Two instances are needed because processing moves the limiter's delay line on: a second
    // block through the same one would not start from silence. Both are started alike and get the
    // same input.
    auto added = create(), replaced = create();
    added->start();
    replaced->start();
    Channels in = testSignal(2, 300);
    // The 0.25 is what the host already has in its mix and must survive in the sum. The 9.0 must
    // vanish, since the replacing call overwrites it.
    Channels sum(2, std::vector<float>(300, 0.25f)), alone(2, std::vector<float>(300, 9.0f));
    std::vector<float*> ip = {in[0].data(), in[1].data()}, sp = {sum[0].data(), sum[1].data()};
    (*added)->process(added->get(), ip.data(), sp.data(), 300);
    replaced->replacing(in, alone, 300);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i) ASSERT_EQ(sum[c][i], 0.25f + alone[c][i]) << c << " " << i;
    (*added)->process(added->get(), ip.data(), sp.data(), 0);  // zero frames: nothing happens
}

// Linux hosts whose name matches get the latency polled from their idle calls; every other host
// hears of it from the audio calls.
TEST_F(Vst2Module, HostNameChoosesTheLatencyTimer) {
    struct Case {
        const char* vendor;
        const char* product;
        bool timer;
    };
    // The match ignores case and looks inside words, as "NUENDO" and "Deliverance" show. The
    // product name is enough without a vendor, and a host that gives no name at all counts as not
    // matching.
    const Case cases[] = {
        {"Steinberg Media Technologies", "Cubase", true},
        {"Ableton", "Live", true},
        {"", "NUENDO", true},
        {"Orlen", "Deliverance", true},  // "live" inside a word counts too
        {"Linux Audio Systems", "Ardour", false},
        {"falkTX", "Carla", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        // Declared before the effect, this host is destroyed after it, so it can still answer
        // calls the effect makes while closing. Its names are set before the effect is created, so
        // the first query already sees them.
        ScriptedHost scripted;
        scripted.vendor = c.vendor;
        scripted.product = c.product;
        Effect fx(module.entry("VSTPluginMain")(ScriptedHost::callback));
        fx.start();
        Channels in = testSignal(2, 64), out = testSignal(2, 64);
        fx.replacing(in, out, 64);
        fx.replacing(in, out, 64);
        // Two blocks are processed, yet a host without the timer must hear of the latency once,
        // not once per block. A host with the timer must hear nothing from the audio calls.
        EXPECT_EQ(scripted.count(master::IOChanged), c.timer ? 0 : 1) << c.vendor << " " << c.product;
        if (c.timer) {
            // The wait lets the polling interval pass, so the first idle call can report the
            // latency. The second follows at once and must not report it again.
            std::this_thread::sleep_for(std::chrono::milliseconds(110));
            fx.dispatch(op::Idle);
            fx.dispatch(op::Idle);
            EXPECT_EQ(scripted.count(master::IOChanged), 1) << c.product;
        }
        // The record carries the right delay on either route; only the moment of the notice
        // differs.
        EXPECT_EQ(fx->initialDelay, 64);
    }
}

}  // namespace
}  // namespace vst2test
