// The effect bases as a host drives them: opcode routing, host text buffers, pins, chunks,
// arrangements, events and careless arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "Vst2TestSupport.h"

namespace {

using vst2test::dispatch;
using vst2test::FakeHost;
using vst2test::RecordingEffect;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Fills host buffers before a call; wherever it survives, the effect has not written.
constexpr unsigned char kCanary = 0xA5;

// GoogleTest builds the fixture, and with it fx, before it calls SetUp. Host calls made by the
// constructor of fx are therefore wiped by the reset and do not show up in a test.
class Vst2Dispatcher : public ::testing::Test {
protected:
    void SetUp() override { FakeHost::reset(); }
    RecordingEffect fx;
};

TEST_F(Vst2Dispatcher, RecordIsFilledForTheHost) {
    // The first character goes into the highest byte: 'B' 0x42, 'r' 0x72, 'V' 0x56 and 'x' 0x78
    // make 0x42725678.
    fx.setUniqueID(vstFourCC('B', 'r', 'V', 'x'));
    fx.canProcessReplacing(true);
    fx.programsAreChunks(true);
    // The effect takes over the editor and deletes it when it is destroyed, so the test must not.
    fx.setEditor(new AEffEditor(&fx));
    fx.setInitialDelay(64);
    const AEffect* e = fx.getAeffect();
    EXPECT_EQ(e->magic, 0x56737450);
    EXPECT_EQ(e->uniqueID, 0x42725678);
    // The sum of 0x01 for the editor, 0x10 for replacing and 0x20 for program chunks, as set by
    // the calls above.
    EXPECT_EQ(e->flags, 0x31);
    EXPECT_EQ(e->initialDelay, 64);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 4);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->object, &fx);
    EXPECT_TRUE(e->dispatcher && e->process && e->setParameter && e->getParameter && e->processReplacing &&
                e->processDoubleReplacing);
    // A host falls back to the accumulating entry when the two are the same function.
    EXPECT_NE(reinterpret_cast<void*>(e->process), reinterpret_cast<void*>(e->processReplacing));
    EXPECT_EQ(e->resvd1, 0);
    EXPECT_EQ(e->resvd2, 0);
    EXPECT_EQ(e->user, nullptr);
    for (char c : e->future) EXPECT_EQ(c, 0);

    // Negative program and parameter counts must reach the host as 0, or it would see counts it
    // cannot loop over.
    RecordingEffect negative(FakeHost::callback, -3, -1);
    EXPECT_EQ(negative.getAeffect()->numPrograms, 0);
    EXPECT_EQ(negative.getAeffect()->numParams, 0);
}

// One dispatcher call with the log and the result it must produce. An empty calls string means the
// arguments were refused, or answered, without reaching an operation of the effect.
struct Route {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    const char* text;  // passed as ptr
    float opt;
    const char* calls;
    VstIntPtr result;
};

TEST_F(Vst2Dispatcher, OpcodesReachTheirOperations) {
    // Opcodes are plain numbers, so a shifted enum value shows up here. The index 4 is one past
    // the last of the four parameters. The value 1 << 40 does not fit 32 bits and would be cut to
    // 0: as a block size it is refused, as a chunk size it becomes 0. Opcode 43 sets block size
    // and sample rate in a single call.
    const Route routes[] = {
        {0, 0, 0, nullptr, 0, "open", 0},
        {2, 0, 0, nullptr, 0, "setProgram(0)", 0},
        {2, 0, 1, nullptr, 0, "", 0},  // one program only
        {2, 0, -1, nullptr, 0, "", 0},
        {3, 0, 0, nullptr, 0, "getProgram", 7},
        {4, 0, 0, "Mine", 0, "setProgramName(Mine)", 0},
        {4, 0, 0, nullptr, 0, "", 0},
        {10, 0, 0, nullptr, 48000.0f, "setSampleRate(48000)", 0},
        {10, 0, 0, nullptr, kNaN, "", 0},
        {10, 0, 0, nullptr, -44100.0f, "", 0},
        {10, 0, 0, nullptr, 0.0f, "", 0},
        {11, 0, 512, nullptr, 0, "setBlockSize(512)", 0},
        {11, 0, 0, nullptr, 0, "", 0},
        {11, 0, -64, nullptr, 0, "", 0},
        {11, 0, VstIntPtr{1} << 40, nullptr, 0, "", 0},
        {12, 0, 1, nullptr, 0, "resume canDo(receiveVstMidiEvent)", 0},
        {12, 0, 0, nullptr, 0, "suspend", 0},
        {22, 0, 0, nullptr, 0, "", 0x4E764566},
        {24, 1, 10, "0123456789", 0, "setChunk(data,10,preset)", 0},
        {24, 0, -1, "x", 0, "setChunk(data,0,bank)", 0},
        {24, 0, VstIntPtr{1} << 40, "x", 0, "setChunk(data,0,bank)", 0},
        {24, 0, 0, nullptr, 0, "setChunk(null,0,bank)", 0},
        {26, 1, 0, nullptr, 0, "canParameterBeAutomated(1)", 1},
        {26, 4, 0, nullptr, 0, "", 0},
        {26, -1, 0, nullptr, 0, "", 0},
        {27, 2, 0, "-6", 0, "string2parameter(2,-6)", 1},
        {27, 0, 0, nullptr, 0, "string2parameter(0,null)", 1},
        {27, 9, 0, "1", 0, "", 0},
        {35, 0, 0, nullptr, 0, "", 1},
        {43, 0, 256, nullptr, 96000.0f, "setBlockSize(256) setSampleRate(96000)", 0},
        {44, 0, 1, nullptr, 0, "setBypass(1)", 1},
        {49, 0, 0, nullptr, 0, "getVendorVersion", 7},
        {51, 0, 0, "bypass", 0, "canDo(bypass)", 0},
        {51, 0, 0, nullptr, 0, "", 0},
        {52, 0, 0, nullptr, 0, "getGetTailSize", 7},
        {58, 0, 0, nullptr, 0, "", 2400},
        {71, 0, 0, nullptr, 0, "startProcess", 0},
        {72, 0, 0, nullptr, 0, "stopProcess", 0},
    };
    for (const Route& r : routes) {
        // A fresh effect for each row, so neither the log nor a changed setting carries over to
        // the next.
        RecordingEffect one;
        // The cast suits only rows whose opcode reads its text; writing to a string literal would
        // be undefined behaviour.
        const VstIntPtr result = dispatch(one, r.opcode, r.index, r.value, const_cast<char*>(r.text), r.opt);
        EXPECT_EQ(one.joined(), r.calls) << "opcode " << r.opcode << " value " << r.value;
        EXPECT_EQ(result, r.result) << "opcode " << r.opcode << " value " << r.value;
    }
}

TEST_F(Vst2Dispatcher, OpcodesNotRoutedAnswerZeroAndCallNothing) {
    // Has to list each opcode the dispatcher handles, including those tested elsewhere in this
    // file. A newly routed opcode must be added here.
    const VstInt32 routed[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14,
                               15, 19, 22, 23, 24, 25, 26, 27, 29, 33, 34, 35, 42, 43,
                               44, 45, 47, 48, 49, 51, 52, 58, 59, 60, 61, 69, 71, 72};
    char buffer[512] = {};
    for (VstInt32 op = -2; op < 100; ++op) {
        if (std::find(std::begin(routed), std::end(routed), op) != std::end(routed)) continue;
        // Passes a usable index, value, buffer and float, so a zero cannot simply be the refusal
        // of a bad argument.
        EXPECT_EQ(dispatch(fx, op, 1, 1, buffer, 1.0f), 0) << "opcode " << op;
    }
    EXPECT_EQ(dispatch(fx, 1000000), 0);
    EXPECT_EQ(fx.joined(), "");
    EXPECT_EQ(buffer[0], 0);
}

struct TextOpcode {
    VstInt32 opcode;
    // Includes the terminator: 9 bytes for opcode 6 leave room for 8 characters.
    std::size_t hostBytes;
};

// Every text reaches the host cut to the opcode's limit and terminated, and nothing past it.
TEST_F(Vst2Dispatcher, TextsStayWithinTheHostBuffer) {
    const TextOpcode texts[] = {{5, 24}, {6, 9}, {7, 9}, {8, 32}, {29, 24}, {45, 32}, {47, 64}, {48, 64}};
    for (const TextOpcode& t : texts) {
        // The three answers are longer than each limit, shorter than each limit, and empty.
        for (const std::string& answer : {std::string(255, 'x'), std::string("Gain"), std::string()}) {
            RecordingEffect one;
            one.textAnswer = answer;
            unsigned char host[300];
            std::memset(host, kCanary, sizeof host);
            dispatch(one, t.opcode, 1, 0, host);
            // For 255 characters and a limit of 9 this is min(255, 8) = 8; for "Gain" it is 4 with
            // each opcode.
            const std::size_t expected = std::min(answer.size(), t.hostBytes - 1);
            EXPECT_EQ(std::strlen(reinterpret_cast<char*>(host)), expected) << "opcode " << t.opcode;
            EXPECT_EQ(std::memcmp(host, answer.data(), expected), 0) << "opcode " << t.opcode;
            // Starts right behind the terminator, so padding the rest of the buffer with zeros
            // would fail as well.
            for (std::size_t i = expected + 1; i < sizeof host; ++i)
                ASSERT_EQ(host[i], kCanary) << "opcode " << t.opcode << " byte " << i;
            // The operation must be asked once per request, not a second time to find the length.
            EXPECT_EQ(one.log.size(), 1u) << "opcode " << t.opcode << ": " << one.joined();
        }
    }
}

TEST_F(Vst2Dispatcher, TextOpcodesWithoutABufferOrWithABadIndexCallNothing) {
    fx.textAnswer = "Threshold";
    for (VstInt32 op : {5, 6, 7, 8, 29, 45, 47, 48}) EXPECT_EQ(dispatch(fx, op, 0, 0, nullptr), 0) << op;
    EXPECT_EQ(fx.joined(), "");

    // A bad index still has to leave an empty string, or the host would show whatever its buffer
    // held before. Exactly one byte may change.
    for (VstInt32 op : {6, 7, 8})
        for (VstInt32 index : {-1, 4, 1 << 30}) {
            char host[16];
            std::memset(host, 'q', sizeof host);
            dispatch(fx, op, index, 0, host);
            EXPECT_EQ(host[0], 0) << op;
            EXPECT_EQ(host[1], 'q') << op;
        }
    EXPECT_EQ(fx.joined(), "");
}

TEST_F(Vst2Dispatcher, AnswersOfTheNameOperationsReachTheHost) {
    char host[64];
    fx.boolAnswer = false;
    EXPECT_EQ(dispatch(fx, 45, 0, 0, host), 0);
    // For opcode 29 the program is passed as index and the category as value. The result is the
    // operation's own yes or no.
    EXPECT_EQ(dispatch(fx, 29, 0, -1, host), 0);
    fx.boolAnswer = true;
    EXPECT_EQ(dispatch(fx, 47, 0, 0, host), 1);
    EXPECT_EQ(dispatch(fx, 29, 3, -1, host), 1);
    // Both arguments must arrive: the index 3 and the value -1.
    EXPECT_EQ(fx.lastLine(), "getProgramNameIndexed(3),-1");
}

// Hosts with the short (80-byte) record must not be written past it; labels arrive terminated
// even when the operation filled them completely.
TEST_F(Vst2Dispatcher, PinPropertiesWriteEightyBytesWithTerminatedLabels) {
    // Written through the address of the whole record, which works because label is its first
    // member. The fill leaves no terminator.
    std::memset(&fx.pinAnswer, 'L', sizeof fx.pinAnswer.label);
    std::memset(fx.pinAnswer.shortLabel, 'S', sizeof fx.pinAnswer.shortLabel);
    // These bytes lie past the short record; any that reach the host's buffer betray a copy of the
    // full struct.
    std::memset(fx.pinAnswer.future, 'F', sizeof fx.pinAnswer.future);
    // The three bits add up to 1 + 2 + 4 = 7, the value checked below.
    fx.pinAnswer.flags = kVstPinIsActive | kVstPinIsStereo | kVstPinUseSpeaker;
    fx.pinAnswer.arrangementType = kSpeakerArrStereo;

    for (VstInt32 op : {33, 34}) {
        // Has the full size, although only the first 80 bytes may change, so an overrun lands on
        // canaries instead of foreign memory.
        unsigned char host[sizeof(VstPinProperties)];
        std::memset(host, kCanary, sizeof host);
        ASSERT_EQ(dispatch(fx, op, 1, 0, host), 1);
        VstPinProperties got;
        std::memcpy(&got, host, sizeof got);
        // The 64-byte label keeps 63 characters and the 8-byte short label 7, the last byte of
        // each going to the terminator.
        EXPECT_EQ(std::string(got.label), std::string(63, 'L'));
        EXPECT_EQ(std::string(got.shortLabel), std::string(7, 'S'));
        EXPECT_EQ(got.flags, 7);
        EXPECT_EQ(got.arrangementType, 1);
        for (std::size_t i = 80; i < sizeof host; ++i) ASSERT_EQ(host[i], kCanary) << i;
    }
    EXPECT_EQ(fx.joined(), "getInputProperties(1) getOutputProperties(1)");

    // When the operation answers no, the host's record must stay as it was, down to the last byte.
    fx.boolAnswer = false;
    unsigned char host[sizeof(VstPinProperties)];
    std::memset(host, kCanary, sizeof host);
    EXPECT_EQ(dispatch(fx, 33, 5, 0, host), 0);
    for (unsigned char b : host) ASSERT_EQ(b, kCanary);
    EXPECT_EQ(dispatch(fx, 34, 0, 0, nullptr), 0);
}

TEST_F(Vst2Dispatcher, ChunkPointerAndSize) {
    fx.chunk = {1, 2, 3};
    fx.intAnswer = 3;
    // A bogus non-null start value, so a pointer the dispatcher never set cannot pass for an
    // answer.
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(dispatch(fx, 23, 1, 0, &data), 3);
    EXPECT_EQ(data, fx.chunk.data());
    EXPECT_EQ(fx.lastLine(), "getChunk(preset)");

    // A size without a buffer, or a negative size, is no chunk.
    fx.chunk.clear();
    // The operation still claims 3 bytes here, as intAnswer is unchanged, but it has no data to go
    // with them.
    EXPECT_EQ(dispatch(fx, 23, 0, 0, &data), 0);
    EXPECT_EQ(data, nullptr);
    fx.chunk = {1};
    fx.intAnswer = -5;
    EXPECT_EQ(dispatch(fx, 23, 0, 0, &data), 0);
    EXPECT_EQ(data, nullptr);

    fx.log.clear();
    // With nowhere to store the pointer, the operation must not even be asked.
    EXPECT_EQ(dispatch(fx, 23, 0, 0, nullptr), 0);
    EXPECT_EQ(fx.joined(), "");
}

TEST_F(Vst2Dispatcher, EventsAreReadUpToTheirCount) {
    constexpr VstInt32 n = 5;
    VstMidiEvent midi[n] = {};
    // Allocates room for five pointers, since the declared struct has an array of only two.
    auto* list = static_cast<VstEvents*>(std::calloc(1, vstEventsBytes(n)));
    list->numEvents = n;
    // On a 64-bit platform the pointers start 16 bytes in, after the count, its padding and the
    // reserved field. The computed address allows writing slots 2..4, beyond the declared array.
    auto** slots = reinterpret_cast<VstEvent**>(reinterpret_cast<unsigned char*>(list) + 16);
    for (VstInt32 i = 0; i < n; ++i) {
        midi[i].type = kVstMidiType;
        midi[i].byteSize = sizeof(VstMidiEvent);
        // Different frame offsets make both the order and the number of events visible in the log
        // line.
        midi[i].deltaFrames = 10 * i;
        slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    EXPECT_EQ(dispatch(fx, 25, 0, 0, list), 1);
    EXPECT_EQ(fx.lastLine(), "processEvents(0,10,20,30,40)");

    // A negative count is refused as a whole, although the list and its pointers are still intact.
    list->numEvents = -1;
    fx.log.clear();
    EXPECT_EQ(dispatch(fx, 25, 0, 0, list), 0);
    EXPECT_EQ(dispatch(fx, 25, 0, 0, nullptr), 0);
    EXPECT_EQ(fx.joined(), "");
    std::free(list);
}

// A host's record may hold fewer speakers than the declared 904 bytes; allocating exactly
// lets the address checker see any read past them.
VstSpeakerArrangement* hostArrangement(VstInt32 type, VstInt32 channels) {
    // An 8-byte header and 112 bytes per speaker: one channel takes 120 bytes, and the eight of
    // the declared struct make 904. The caller frees the record with std::free.
    const std::size_t bytes = 8 + 112 * static_cast<std::size_t>(channels);
    auto* a = static_cast<VstSpeakerArrangement*>(std::calloc(1, bytes));
    a->type = type;
    a->numChannels = channels;
    // Numbers the speakers from 1, so a copied speaker differs from one that was merely zeroed.
    for (VstInt32 i = 0; i < channels; ++i) vstSpeakerAt(a, i)->type = i + 1;
    return a;
}

TEST_F(Vst2Dispatcher, SpeakerArrangementsWithDamagedCountsAreRefused) {
    VstSpeakerArrangement* mono = hostArrangement(kSpeakerArrMono, 1);
    VstSpeakerArrangement* stereo = hostArrangement(kSpeakerArrStereo, 2);
    // The input arrangement travels in the value argument and the output arrangement in the
    // pointer argument.
    EXPECT_EQ(dispatch(fx, 42, 0, reinterpret_cast<VstIntPtr>(mono), stereo), 1);
    EXPECT_EQ(dispatch(fx, 42, 0, 0, stereo), 1);  // the operation decides about null records
    EXPECT_EQ(fx.joined(), "setSpeakerArrangement(1,2) setSpeakerArrangement(null,2)");

    fx.log.clear();
    // One count below the valid range and one just above it, each tried as input and then as
    // output.
    for (VstInt32 bad : {-1, kVstMaxArrangementChannels + 1}) {
        // Has memory only for the declared speakers, so the count must be refused before it is
        // used to reach one.
        VstSpeakerArrangement damaged{};
        damaged.numChannels = bad;
        EXPECT_EQ(dispatch(fx, 42, 0, reinterpret_cast<VstIntPtr>(&damaged), stereo), 0);
        EXPECT_EQ(dispatch(fx, 42, 0, reinterpret_cast<VstIntPtr>(mono), &damaged), 0);
    }
    EXPECT_EQ(fx.joined(), "");
    std::free(mono);
    std::free(stereo);
}

TEST_F(Vst2Dispatcher, SpeakerArrangementQueryNeedsBothOutPointers) {
    VstSpeakerArrangement own{};
    fx.arrangementAnswer = &own;
    // Non-null garbage: the log line below can show null only if the dispatcher cleared both
    // pointers before it called the operation.
    VstSpeakerArrangement* in = reinterpret_cast<VstSpeakerArrangement*>(8);
    VstSpeakerArrangement* out = reinterpret_cast<VstSpeakerArrangement*>(8);
    EXPECT_EQ(dispatch(fx, 69, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
    EXPECT_EQ(fx.lastLine(), "getSpeakerArrangement(null,null)");  // preset before the call
    EXPECT_EQ(in, &own);
    EXPECT_EQ(out, &own);

    fx.log.clear();
    // If either out pointer is missing the operation is not called, so the other one is not filled
    // alone.
    EXPECT_EQ(dispatch(fx, 69, 0, 0, &out), 0);
    EXPECT_EQ(dispatch(fx, 69, 0, reinterpret_cast<VstIntPtr>(&in), nullptr), 0);
    EXPECT_EQ(fx.joined(), "");
}

TEST_F(Vst2Dispatcher, ResumeAsksForMidiOnlyForSynthsAndMidiEffects) {
    struct Case {
        bool synth;
        VstIntPtr canDo;
        int wantMidi;
    };
    // An effect asks for MIDI only when canDo answers 1; 0 and -1 both count as no. A synth asks
    // even though its canDo answers 0.
    for (const Case c : {Case{false, 0, 0}, Case{false, -1, 0}, Case{false, 1, 1}, Case{true, 0, 1}}) {
        FakeHost::reset();
        RecordingEffect one;
        one.isSynth(c.synth);
        one.canDoAnswer = c.canDo;
        dispatch(one, 12, 0, 1);
        // Must stay an ASSERT, because back() below is undefined if the host recorded no call.
        ASSERT_EQ(FakeHost::count(audioMasterWantMidi), c.wantMidi) << c.synth << " " << c.canDo;
        if (c.wantMidi) {
            EXPECT_EQ(FakeHost::calls.back().value, 1);
            EXPECT_EQ(FakeHost::calls.back().effect, one.getAeffect());
        }
        EXPECT_EQ(dispatch(one, 35), c.synth ? kPlugCategSynth : kPlugCategEffect);
    }
}

// ---- the record's other entry functions ----

TEST_F(Vst2Dispatcher, ParameterEntriesIgnoreBadIndicesAndValues) {
    AEffect* e = fx.getAeffect();
    e->setParameter(e, 2, 0.25f);
    EXPECT_EQ(e->getParameter(e, 3), 0.5f);
    // The effect has parameters 0..3. A bad index is dropped when setting and reads as 0 when
    // getting, without reaching the effect.
    for (VstInt32 index : {-1, 4, 1 << 30}) {
        e->setParameter(e, index, 0.5f);
        EXPECT_EQ(e->getParameter(e, index), 0.0f);
    }
    // The index is valid here, so the value alone is what gets the call dropped.
    for (float value :
         {kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
        e->setParameter(e, 1, value);
    EXPECT_EQ(fx.joined(), "setParameter(2,0.25) getParameter(3)");
}

TEST_F(Vst2Dispatcher, NullOrForeignRecordsReachNothing) {
    const int destroyedBefore = RecordingEffect::destroyed;
    AEffect* e = fx.getAeffect();
    // The copy keeps the object pointer and the entry functions and differs only in its magic. The
    // entries therefore have to check that field before they follow the pointer to fx.
    AEffect foreign = *e;
    foreign.magic = 0;
    float left[4] = {}, right[4] = {};
    float* channels[2] = {left, right};
    for (AEffect* bad : {static_cast<AEffect*>(nullptr), &foreign}) {
        EXPECT_EQ(e->dispatcher(bad, 0, 0, 0, nullptr, 0), 0);
        EXPECT_EQ(e->dispatcher(bad, 1, 0, 0, nullptr, 0), 0);  // and deletes nothing
        e->setParameter(bad, 0, 0.5f);
        EXPECT_EQ(e->getParameter(bad, 0), 0.0f);
        e->processReplacing(bad, channels, channels, 4);
        e->process(bad, channels, channels, 4);
    }
    EXPECT_EQ(fx.joined(), "");
    // Opcode 1 closes and deletes the effect, so an unchanged counter proves that neither bad
    // record led to fx.
    EXPECT_EQ(RecordingEffect::destroyed, destroyedBefore);
}

TEST_F(Vst2Dispatcher, ProcessEntriesNeedTheHostsChannelArrays) {
    AEffect* e = fx.getAeffect();
    float left[4] = {1, 1, 1, 1}, right[4] = {2, 2, 2, 2};
    float* outs[2] = {left, right};

    // A negative frame count, missing outputs and missing inputs each keep the call from the
    // effect.
    e->processReplacing(e, outs, outs, -1);
    e->processReplacing(e, outs, nullptr, 4);
    e->process(e, nullptr, outs, 4);
    EXPECT_EQ(fx.joined(), "");
    // The accumulating entry adds to what is there, so when refused it must leave the host's
    // samples alone.
    EXPECT_EQ(left[0], 1.0f);

    // Without inputs the replacing entry still leaves no stale output behind.
    e->processReplacing(e, nullptr, outs, 4);
    // Clears the outputs itself; the empty log below shows that the effect took no part.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(left[i] + right[i], 0.0f);
    EXPECT_EQ(fx.joined(), "");

    // Zero frames are forwarded, unlike a negative count.
    e->processReplacing(e, outs, outs, 0);
    e->process(e, outs, outs, 4);
    // With no inputs declared, a null input array is legitimate, so the same arguments that gave
    // silence above now reach the effect.
    fx.setNumInputs(0);
    e->processReplacing(e, nullptr, outs, 4);
    EXPECT_EQ(fx.joined(), "processReplacing(0) process(4) processReplacing(4)");

    // The double entry is not announced; a host that calls it anyway gets silence.
    double dl[3] = {5, 5, 5}, dr[3] = {5, 5, 5};
    double* douts[2] = {dl, dr};
    e->processDoubleReplacing(e, douts, douts, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dl[i] + dr[i], 0.0);
}

TEST_F(Vst2Dispatcher, CloseThroughTheRecordDeletesTheEffect) {
    const int destroyedBefore = RecordingEffect::destroyed;
    // Allocated with new because opcode 1 deletes the object; an effect on the stack must never be
    // closed this way.
    auto* owned = new RecordingEffect();
    std::vector<std::string> editorLog;
    vst2test::RecordingEditor::destroyed = 0;
    owned->setEditor(new vst2test::RecordingEditor(owned, &editorLog));
    AEffect* e = owned->getAeffect();
    // Afterwards both owned and e dangle, so the checks below read only static members.
    EXPECT_EQ(e->dispatcher(e, 1, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(RecordingEffect::destroyed, destroyedBefore + 1);
    EXPECT_EQ(RecordingEffect::lastWords, "close");
    // The effect deletes its editor along with itself, exactly once.
    EXPECT_EQ(vst2test::RecordingEditor::destroyed, 1);
}

// An operation that throws (an allocation for an absurd block size) must not unwind into the
// host; effClose still frees the object.
TEST_F(Vst2Dispatcher, ExceptionsStopAtTheRecord) {
    struct Throwing : RecordingEffect {
        void setBlockSize(VstInt32) override { throw std::bad_alloc(); }
        void close() override { throw std::runtime_error("close"); }
    };
    const int destroyedBefore = RecordingEffect::destroyed;
    auto* fxThrowing = new Throwing();
    AEffect* e = fxThrowing->getAeffect();
    // INT32_MAX is positive and fits 32 bits, so it passes the range check and really reaches the
    // throwing override.
    EXPECT_EQ(e->dispatcher(e, 11, 0, INT32_MAX, nullptr, 0), 0);
    // The object has to be freed although close() throws; stopping at the exception would leak it.
    EXPECT_EQ(e->dispatcher(e, 1, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(RecordingEffect::destroyed, destroyedBefore + 1);
}

// ---- arrangement records ----

TEST(Vst2Arrangements, AllocateZeroesTheSpeakersItDeclares) {
    // Must start as null, since allocateArrangement frees the record it finds behind the pointer.
    VstSpeakerArrangement* a = nullptr;
    for (VstInt32 n : {0, 2, 12, 64, kVstMaxArrangementChannels}) {
        ASSERT_TRUE(AudioEffectX::allocateArrangement(&a, n));  // frees the previous one
        EXPECT_EQ(a->numChannels, n);
        EXPECT_EQ(a->type, 0);
        for (VstInt32 i = 0; i < n; ++i) ASSERT_EQ(vstSpeakerAt(a, i)->type, 0);
    }
    VstSpeakerArrangement* kept = a;
    // A refused count leaves the existing record in place: a still points to the last one
    // allocated in the loop.
    EXPECT_FALSE(AudioEffectX::allocateArrangement(&a, -1));
    EXPECT_FALSE(AudioEffectX::allocateArrangement(&a, kVstMaxArrangementChannels + 1));
    EXPECT_EQ(a, kept);
    EXPECT_FALSE(AudioEffectX::allocateArrangement(nullptr, 2));
    EXPECT_TRUE(AudioEffectX::deallocateArrangement(&a));
    EXPECT_EQ(a, nullptr);
    // A second call on the pointer, null by now, succeeds too, so cleanup code may call it twice.
    EXPECT_TRUE(AudioEffectX::deallocateArrangement(&a));
}

TEST(Vst2Arrangements, MatchCopiesOnlyTheDeclaredSpeakers) {
    VstSpeakerArrangement* own = nullptr;
    ASSERT_TRUE(AudioEffectX::allocateArrangement(&own, 8));
    // Starting from a record for eight, this covers shrinking to 1 and 3 and growing to 12. The
    // host's records are allocated exactly, so copying a fixed eight speakers would read past the
    // first two.
    for (VstInt32 n : {1, 3, 12}) {
        VstSpeakerArrangement* host = hostArrangement(kSpeakerArr51, n);
        ASSERT_TRUE(AudioEffectX::matchArrangement(&own, host));
        EXPECT_EQ(own->type, kSpeakerArr51);
        EXPECT_EQ(own->numChannels, n);
        for (VstInt32 i = 0; i < n; ++i) EXPECT_EQ(vstSpeakerAt(own, i)->type, i + 1);
        std::free(host);
    }
    // Source and destination are the same record here; freeing the old one before copying would
    // read freed memory.
    EXPECT_TRUE(AudioEffectX::matchArrangement(&own, own));
    EXPECT_EQ(own->numChannels, 12);

    VstSpeakerArrangement damaged{};
    // Declares far more speakers than the local struct holds, so it must be refused before the
    // copy starts.
    damaged.numChannels = 5000;
    VstSpeakerArrangement* kept = own;
    EXPECT_FALSE(AudioEffectX::matchArrangement(&own, &damaged));
    EXPECT_FALSE(AudioEffectX::matchArrangement(&own, nullptr));
    // Neither refusal may replace the record the effect already had.
    EXPECT_EQ(own, kept);
    AudioEffectX::deallocateArrangement(&own);
}

}  // namespace
