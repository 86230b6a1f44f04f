// Property and parameter requests of the SDK base classes, through the host's Audio Unit calls:
// sizes and scopes, element errors, formats, parameters, listeners, presets and MIDI.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "TestHost.h"
#include "corefoundation/CFHolder.h"
#include "corefoundation/CFTesting.h"
#include "corefoundation/CoreFoundation.h"

namespace {

using vexo::cf::Holder;
using vexo::testing::FakeEffect;
using vexo::testing::floatFormat;
using vexo::testing::Unit;

// Checks how a unit answers property and parameter calls, using a fake effect opened through the
// public API. A table of cases covers size and writability queries; the other tests set a value,
// read it back and compare the error codes for bad scopes, elements, sizes and states. Some look
// straight at the effect behind the unit to see what a call did there. Order matters in several
// tests, since formats and slice size can change only while the unit is uninitialised.
struct InfoCase {
    const char* name;
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    AudioUnitElement element;
    OSStatus result;
    UInt32 size;
    bool writable;
};

class PropertyInfo : public ::testing::TestWithParam<InfoCase> {};

// Size and writability start at values no case expects, so a successful call that leaves either
// unwritten fails. After an error neither is looked at, and the last two columns of such a case
// are only fillers.
TEST_P(PropertyInfo, ReportsSizeWritabilityOrTheError) {
    Unit u;
    const InfoCase& c = GetParam();
    UInt32 size = 12345;
    Boolean writable = 7;
    EXPECT_EQ(AudioUnitGetPropertyInfo(u.get(), c.id, c.scope, c.element, &size, &writable), c.result);
    if (c.result == noErr) {
        EXPECT_EQ(size, c.size);
        // Boolean is an integer type, so any nonzero value counts as true.
        EXPECT_EQ(writable != 0, c.writable);
    }
}

// Sizes follow from the value types: a stream format is one Float64 and eight UInt32 words, 8 + 32
// = 40 bytes; the channel table is three entries of two 16-bit counts, 12 bytes; the parameter
// list is two 4-byte IDs. An input scope without parameters is a success of size 0, not an error.
// The last argument turns the name column into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Properties, PropertyInfo,
    ::testing::Values(
        InfoCase{"streamFormat", kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, noErr, 40, true},
        InfoCase{"streamFormatNoElement", kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 1,
                 kAudioUnitErr_InvalidElement, 0, false},
        InfoCase{"streamFormatGlobal", kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global, 0,
                 kAudioUnitErr_InvalidElement, 0, false},
        InfoCase{"badScope", kAudioUnitProperty_StreamFormat, 9, 0, kAudioUnitErr_InvalidScope, 0, false},
        InfoCase{"sampleRate", kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, noErr, 8, true},
        InfoCase{"latency", kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, noErr, 8, false},
        InfoCase{"latencyInput", kAudioUnitProperty_Latency, kAudioUnitScope_Input, 0,
                 kAudioUnitErr_InvalidScope, 0, false},
        InfoCase{"noTail", kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0,
                 kAudioUnitErr_InvalidProperty, 0, false},
        InfoCase{"channels", kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, noErr, 12,
                 false},
        InfoCase{"parameterList", kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, noErr, 8,
                 false},
        InfoCase{"noInputParameters", kAudioUnitProperty_ParameterList, kAudioUnitScope_Input, 0, noErr, 0,
                 false},
        InfoCase{"classInfo", kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, noErr, 8, true},
        InfoCase{"classInfoOutput", kAudioUnitProperty_ClassInfo, kAudioUnitScope_Output, 0,
                 kAudioUnitErr_InvalidScope, 0, false},
        InfoCase{"bypass", kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, noErr, 4, true},
        InfoCase{"bypassInput", kAudioUnitProperty_BypassEffect, kAudioUnitScope_Input, 0,
                 kAudioUnitErr_InvalidProperty, 0, false},
        InfoCase{"noPresets", kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0,
                 kAudioUnitErr_InvalidProperty, 0, false},
        InfoCase{"noLayouts", kAudioUnitProperty_SupportedChannelLayoutTags, kAudioUnitScope_Input, 0,
                 kAudioUnitErr_InvalidProperty, 0, false},
        InfoCase{"hostCallbacks", kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, noErr,
                 sizeof(HostCallbackInfo), true},
        InfoCase{"renderCallbackOutput", kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Output, 0,
                 kAudioUnitErr_InvalidScope, 0, false},
        InfoCase{"unknown", 0x12345, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidProperty, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The size is both input and output: it brings the caller's room and returns the bytes delivered.
// A null size pointer, or a destination with no room, is a parameter error.
TEST(AUProperties, GetPropertyChecksItsPointersAndTruncatesToTheCallersRoom) {
    Unit u;
    ASSERT_EQ(u.openResult(), noErr);
    Float64 rate = 0;
    EXPECT_EQ(AudioUnitGetProperty(u.get(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &rate,
                                   nullptr),
              kAudio_ParamError);
    UInt32 size = 0;
    EXPECT_EQ(
        AudioUnitGetProperty(u.get(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &rate, &size),
        kAudio_ParamError);
    // A null destination asks for the size only.
    EXPECT_EQ(AudioUnitGetProperty(u.get(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                   nullptr, &size),
              noErr);
    // The size went in as 0 and comes back as the full size of a format, so a caller can ask first
    // and allocate afterwards.
    EXPECT_EQ(size, 40u);
    // Room for the start of the format only: it gets exactly that much.
    unsigned char part[12];
    // The filler byte makes a write past the allowed 8 bytes visible at part[8].
    std::memset(part, 0xAB, sizeof part);
    size = 8;
    ASSERT_EQ(AudioUnitGetProperty(u.get(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, part,
                                   &size),
              noErr);
    // The sample rate is the first field of the format, so the first 8 bytes are a whole Float64.
    // It is copied out because a byte array need not be aligned for one.
    Float64 start;
    std::memcpy(&start, part, 8);
    EXPECT_EQ(start, kAUDefaultSampleRate);
    EXPECT_EQ(part[8], 0xAB);
    // The size reports the 8 bytes copied, not the 40 the full value has.
    EXPECT_EQ(size, 8u);
}

// Goes through three stages: formats accepted or refused on content and size, then the unit
// initialised, when a real change is refused, then uninitialised, when changes work again.
TEST(AUProperties, StreamFormatsAreCheckedAndFixedWhileInitialised) {
    Unit u;
    EXPECT_EQ(u.setFormat(kAudioUnitScope_Output, 0, 48000, 2), noErr);
    AudioStreamBasicDescription f{};
    ASSERT_EQ(u.get(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f), noErr);
    EXPECT_EQ(f.mSampleRate, 48000);
    // Non-interleaved stereo keeps each channel in its own buffer, so a frame is one 4-byte float
    // per buffer and not 8 bytes.
    EXPECT_EQ(f.mBytesPerFrame, 4u);

    // Sizes are adjusted along with the flag, two channels of 4 bytes making 8, so the format is
    // consistent in itself and is refused for being interleaved.
    AudioStreamBasicDescription interleaved = floatFormat(48000, 2);
    interleaved.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
    interleaved.mBytesPerFrame = interleaved.mBytesPerPacket = 8;
    EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, interleaved),
              kAudioUnitErr_FormatNotSupported);
    // Comparisons with NaN are false, so a check written as rate <= 0 would let it through.
    AudioStreamBasicDescription nanRate = floatFormat(std::numeric_limits<double>::quiet_NaN(), 2);
    EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, nanRate),
              kAudioUnitErr_FormatNotSupported);
    // Setting the rate alone is held to the same rule as setting a whole format.
    EXPECT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, -1.0),
              kAudioUnitErr_FormatNotSupported);
    // 20 bytes end in the middle of the format, so the value is refused before its fields count.
    EXPECT_EQ(
        AudioUnitSetProperty(u.get(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f, 20),
        kAudioUnitErr_InvalidPropertyValue);
    // The 36 bytes before the reserved word are enough.
    EXPECT_EQ(
        AudioUnitSetProperty(u.get(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &f, 36),
        noErr);

    // From here the output rate is 48000, set at the start of the test; a write counts as a change
    // only if it differs from that.
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    EXPECT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, 44100.0),
              kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, 48000.0), noErr);  // unchanged
    // The slice size has its own error for this state, different from the one for formats.
    EXPECT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32{512}),
              kAudioUnitErr_Initialized);
    // Unlocks the settings again; the same 512 refused above is now taken.
    AudioUnitUninitialize(u.get());
    EXPECT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32{512}), noErr);
    // Zero frames is a bad value in any state, so the error is about the value and not about
    // initialisation.
    EXPECT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32{0}),
              kAudioUnitErr_InvalidPropertyValue);
}

// The effect offers three pairs of input and output counts. Initialising compares the current
// formats with them, which is why a format can be accepted on its own and still make
// initialisation fail.
TEST(AUProperties, InitialiseChecksTheChannelTable) {
    Unit u;
    const AUChannelInfo* table = nullptr;
    // Asked of the effect directly first, so that the property read below can be sized for three
    // entries.
    EXPECT_EQ(u.effect()->SupportedNumChannels(&table), 3u);
    AUChannelInfo got[3];
    UInt32 size = sizeof got;
    ASSERT_EQ(AudioUnitGetProperty(u.get(), kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global,
                                   0, got, &size),
              noErr);
    // The last entry, 1 in and 2 out, is the pair that makes initialisation succeed further down.
    EXPECT_EQ(got[2].inChannels, 1);
    EXPECT_EQ(got[2].outChannels, 2);

    u.setFormat(kAudioUnitScope_Input, 0, 44100, 2);
    u.setFormat(kAudioUnitScope_Output, 0, 44100, 1);
    EXPECT_EQ(AudioUnitInitialize(u.get()), kAudioUnitErr_FormatNotSupported);  // 2 in, 1 out is not offered
    // A failed initialisation leaves the unit uninitialised, so the formats can still be corrected
    // and the call repeated.
    EXPECT_FALSE(u.effect()->IsInitialized());
    u.setFormat(kAudioUnitScope_Input, 0, 44100, 1);
    u.setFormat(kAudioUnitScope_Output, 0, 44100, 2);
    EXPECT_EQ(AudioUnitInitialize(u.get()), noErr);
    EXPECT_EQ(AudioUnitInitialize(u.get()), noErr);  // once is enough
}

TEST(AUParameters, GlobalParametersAreIndexedAndOtherElementsMissing) {
    Unit u;
    // 99 is no valid ID here, so entries the call does not write would show.
    AudioUnitParameterID ids[2] = {99, 99};
    UInt32 size = sizeof ids;
    ASSERT_EQ(AudioUnitGetProperty(u.get(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids,
                                   &size),
              noErr);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 1u);

    EXPECT_EQ(AudioUnitSetParameter(u.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
    AudioUnitParameterValue v = 0;
    EXPECT_EQ(AudioUnitGetParameter(u.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, &v), noErr);
    EXPECT_EQ(v, 0.5f);
    // Global scope and element 0 exist, so the only thing wrong with ID 7 is the ID itself;
    // reading and writing report it alike.
    EXPECT_EQ(AudioUnitGetParameter(u.get(), 7, kAudioUnitScope_Global, 0, &v),
              kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(AudioUnitSetParameter(u.get(), 7, kAudioUnitScope_Global, 0, 1.0f, 0),
              kAudioUnitErr_InvalidParameter);
    // The three calls use a valid ID with a missing element or an unknown scope, and the errors
    // tell these apart: element 1 and element 3 are missing, scope 11 does not exist.
    EXPECT_EQ(AudioUnitGetParameter(u.get(), 0, kAudioUnitScope_Global, 1, &v), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(AudioUnitGetParameter(u.get(), 0, kAudioUnitScope_Output, 3, &v), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(AudioUnitGetParameter(u.get(), 0, 11, 0, &v), kAudioUnitErr_InvalidScope);
    EXPECT_EQ(AudioUnitGetParameter(u.get(), 0, kAudioUnitScope_Global, 0, nullptr), kAudio_ParamError);

    // Immediate events apply their value; a ramp its end.
    AudioUnitParameterEvent events[2]{};
    // Scope and element stay 0 from the empty initialiser, which addresses the global scope like
    // the calls above.
    events[0].parameter = FakeEffect::kGain;
    events[0].eventType = kParameterEvent_Immediate;
    events[0].eventValues.immediate.value = 2.0f;
    events[1].parameter = FakeEffect::kMix;
    events[1].eventType = kParameterEvent_Ramped;
    events[1].eventValues.ramp.endValue = 0.25f;
    // The events are applied by the time the call returns, without a render in between, so the
    // values can be read back at once.
    EXPECT_EQ(AudioUnitScheduleParameters(u.get(), events, 2), noErr);
    AudioUnitGetParameter(u.get(), FakeEffect::kMix, kAudioUnitScope_Global, 0, &v);
    EXPECT_EQ(v, 0.25f);
}

// For this property the element argument carries the parameter ID. The caller's structure goes in
// as well as out: the unit fills the fields it knows and leaves the others.
TEST(AUParameters, InfoComesFromTheUnitAndKeepsFieldsItLeaves) {
    Unit u;
    AudioUnitParameterInfo info{};
    // The effect sets no clump, so 77 has to survive the call.
    info.clumpID = 77;
    UInt32 size = sizeof info;
    ASSERT_EQ(AudioUnitGetProperty(u.get(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                                   FakeEffect::kMix, &info, &size),
              noErr);
    // Compared by content, as the name need not be the same string object as the literal.
    EXPECT_TRUE(CFEqual(info.cfNameString, CFSTR("Mix")));
    EXPECT_EQ(info.defaultValue, 1.0f);
    EXPECT_EQ(info.clumpID, 77u);
    // ID 5 does not exist, and the error speaks of the parameter although the ID travels as an
    // element.
    EXPECT_EQ(AudioUnitGetProperty(u.get(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 5,
                                   &info, &size),
              kAudioUnitErr_InvalidParameter);
}

// Collects calls in the order they come, so the test can check both which property changed and how
// often.
struct Heard {
    std::vector<AudioUnitPropertyID> ids;
    AudioUnit unit = nullptr;
};

// The user data pointer must be the Heard given at registration. Scope and element are not
// recorded.
void hear(void* refCon, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
    static_cast<Heard*>(refCon)->ids.push_back(id);
    static_cast<Heard*>(refCon)->unit = unit;
}

// The format is set twice to the same value and bypass once, so two calls are expected from three
// writes.
TEST(AUProperties, ListenersHearChangesUntilRemoved) {
    Unit u;
    Heard heard;
    ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_StreamFormat, hear, &heard), noErr);
    AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_BypassEffect, hear, &heard);
    u.setFormat(kAudioUnitScope_Output, 0, 96000, 2);
    u.setFormat(kAudioUnitScope_Output, 0, 96000, 2);  // no change, no call
    u.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32{1});
    ASSERT_EQ(heard.ids.size(), 2u);
    // The constant is cast to the type of the stored ID so that both sides of the comparison have
    // the same type.
    EXPECT_EQ(heard.ids[0], static_cast<AudioUnitPropertyID>(kAudioUnitProperty_StreamFormat));
    EXPECT_EQ(heard.unit, u.get());
    // Removal names the property, the procedure and the user data. The bypass registration is a
    // separate one and stays.
    AudioUnitRemovePropertyListenerWithUserData(u.get(), kAudioUnitProperty_StreamFormat, hear, &heard);
    // 48000 is a real change from 96000, so only the removal can explain that no call is added.
    u.setFormat(kAudioUnitScope_Output, 0, 48000, 2);
    EXPECT_EQ(heard.ids.size(), 2u);
}

TEST(AUProperties, BypassLeavingWhileInitialisedResetsTheEffect) {
    Unit u;
    // Starts at 5 so that the 0 read back must have been written by the call.
    UInt32 on = 5;
    ASSERT_EQ(u.get(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on), noErr);
    EXPECT_EQ(on, 0u);
    AudioUnitInitialize(u.get());
    u.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32{1});
    EXPECT_TRUE(u.effect()->IsBypassEffect());
    // Neither initialising nor switching bypass on counts as a reset; only the way back to
    // processing does, as the next write shows.
    EXPECT_EQ(u.effect()->resets, 0);
    u.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32{0});
    EXPECT_EQ(u.effect()->resets, 1);
    // The value is a UInt32, so 2 bytes are too few.
    EXPECT_EQ(
        AudioUnitSetProperty(u.get(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 2),
        kAudioUnitErr_InvalidPropertyValue);
}

TEST(AUProperties, NamesPresetsAndCallbacksAreOwnedAsTheProtocolSays) {
    // Taken before the block and compared after it. The unit and the holders are destroyed at the
    // closing brace, so a reference kept or released once too often by any call inside changes the
    // count.
    const CFIndex before = vexo::cf::liveObjectCount();
    {
        Unit u;
        Holder<CFStringRef> name(CFStringCreateWithCString(nullptr, "Side chain", kCFStringEncodingASCII));
        ASSERT_EQ(u.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, name.get()), noErr);
        // One reference belongs to the holder and one to the unit, which must keep the name alive
        // for itself.
        EXPECT_EQ(CFGetRetainCount(name.get()), 2);
        CFStringRef got = nullptr;
        ASSERT_EQ(u.get(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, &got), noErr);
        Holder<CFStringRef> gotHeld(got);  // the caller owns what it gets
        // The same object comes back with a reference added, not a copy.
        EXPECT_EQ(got, name.get());
        // The output element exists but was never named, which is a value error; a missing
        // element, as below with 4, is an element error.
        EXPECT_EQ(u.get(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, &got),
                  kAudioUnitErr_InvalidPropertyValue);
        EXPECT_EQ(u.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 4, name.get()),
                  kAudioUnitErr_InvalidElement);
        // A valid object of another CoreFoundation type, to show that the type is checked and not
        // just the pointer.
        const SInt32 n = 1;
        Holder<CFNumberRef> notAName(CFNumberCreate(nullptr, kCFNumberSInt32Type, &n));
        EXPECT_EQ(u.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, notAName.get()),
                  kAudioUnitErr_InvalidPropertyValue);

        // A negative number marks a preset of the user's own, which needs no entry in a factory
        // list; number 3 below would need one.
        AUPreset preset{-1, name.get()};
        ASSERT_EQ(u.set(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, preset), noErr);
        AUPreset current{};
        ASSERT_EQ(u.get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &current), noErr);
        // The name inside the structure is owned by the caller too, so it goes into a holder or
        // the final count would be off.
        Holder<CFStringRef> currentName(current.presetName);
        EXPECT_EQ(current.presetName, name.get());
        EXPECT_EQ(u.set(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, AUPreset{3, name.get()}),
                  kAudioUnitErr_InvalidPropertyValue);  // no factory presets

        HostCallbackInfo info{};
        // The address serves only as a recognisable value to find again after the round trip.
        info.hostUserData = &info;
        ASSERT_EQ(u.set(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, info), noErr);
        HostCallbackInfo back{};
        u.get(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &back);
        EXPECT_EQ(back.hostUserData, &info);
        // Neither data nor size: the value is removed.
        EXPECT_EQ(AudioUnitSetProperty(u.get(), kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0,
                                       nullptr, 0),
                  noErr);
        u.get(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &back);
        EXPECT_EQ(back.hostUserData, nullptr);
        // A null pointer with a size of 8 is contradictory and is not taken as a removal.
        EXPECT_EQ(AudioUnitSetProperty(u.get(), kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0,
                                       nullptr, 8),
                  kAudio_ParamError);
    }
    EXPECT_EQ(vexo::cf::liveObjectCount(), before);
}

TEST(AUProperties, ReadOnlyPropertiesRefuseWrites) {
    Unit u;
    EXPECT_EQ(u.set(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, 0.5),
              kAudioUnitErr_PropertyNotWritable);
    // The count is read back below to show that the refused write had no effect.
    EXPECT_EQ(u.set(kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, UInt32{3}),
              kAudioUnitErr_PropertyNotWritable);
    UInt32 count = 0;
    u.get(kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &count);
    EXPECT_EQ(count, 1u);
    // An unknown property is reported as invalid, not as read-only.
    EXPECT_EQ(u.set(0x12345u, kAudioUnitScope_Global, 0, UInt32{1}), kAudioUnitErr_InvalidProperty);
}

// Starts with what the component says it can do, then sends MIDI and system exclusive data and
// looks at what the effect recorded.
TEST(AUComponent, SelectorsVersionAndMidiReachTheUnit) {
    Unit u;
    EXPECT_TRUE(AudioComponentInstanceCanDo(u.get(), kAudioUnitRenderSelect));
    EXPECT_TRUE(AudioComponentInstanceCanDo(u.get(), kMusicDeviceMIDIEventSelect));
    EXPECT_TRUE(AudioComponentInstanceCanDo(u.get(), kComponentCloseSelect));
    // A selector the unit does not implement; answering true to everything would fail here.
    EXPECT_FALSE(AudioComponentInstanceCanDo(u.get(), 0x0103));
    EXPECT_EQ(GetComponentVersion(u.get()), 0x00010000);

    // The SDK splits the status byte: a note-on on channel 3 arrives as 0x90 and channel 2.
    EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0x92, 60, 100, 17), noErr);
    // An ASSERT, because the next line takes a reference to element 0.
    ASSERT_EQ(u.effect()->midi.size(), 1u);
    const auto& m = u.effect()->midi[0];
    EXPECT_EQ(m.status, 0x90);
    EXPECT_EQ(m.channel, 2);
    EXPECT_EQ(m.data1, 60);
    EXPECT_EQ(m.frame, 17u);
    // A complete message with its start byte 0xF0 and end byte 0xF7. All three bytes must arrive,
    // so neither end is stripped.
    const UInt8 sysex[] = {0xF0, 0x7E, 0xF7};
    EXPECT_EQ(MusicDeviceSysEx(u.get(), sysex, 3), noErr);
    // at() throws if no message was recorded, where operator[] would read outside the vector.
    EXPECT_EQ(u.effect()->sysex.at(0).size(), 3u);
    EXPECT_EQ(MusicDeviceSysEx(u.get(), nullptr, 3), kAudio_ParamError);
}

}  // namespace
