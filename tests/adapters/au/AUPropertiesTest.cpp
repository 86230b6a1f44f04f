// The properties, parameters, state and host events of the Audio Unit adapter, through the host's
// Audio Unit calls: latency and tail, bypass, offline, the private pointers, text conversion,
// parameter information, the class-info state and edit gestures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "AUTestUnit.h"
#include "AUFakes.h"
#include "corefoundation/CFData.h"
#include "corefoundation/CFHolder.h"
#include "corefoundation/CFTesting.h"

namespace vexo::testing {
namespace {

using cf::Holder;

// A FakePlugin that also counts resets and freed buffers.
class CountingFake : public FakePlugin {
public:
    using FakePlugin::FakePlugin;
    // Only counts. The base class's reset is not called.
    void reset() override { ++resets; }
    // Counts the call and then passes the buffer on, so the memory is still freed by the class
    // that allocated it.
    void freeBuffer(void* buffer) override {
        ++freed;
        FakePlugin::freeBuffer(buffer);
    }
    int resets = 0, freed = 0;
};

using Made = Fakes<CountingFake>;

class AUProperties : public ::testing::Test {
protected:
    // The configuration and the last-made pointer are static, and several tests below change the
    // configuration.
    void SetUp() override { Made::reset(); }
    // The limiter's unit, started at 48 kHz.
    void startLimiter() {
        limiter = std::make_unique<AdapterUnit>();
        source.channels = {std::vector<float>(8192), std::vector<float>(8192)};
        ASSERT_EQ(limiter->start(source), noErr);
    }
    std::unique_ptr<AdapterUnit> limiter;
    Source source;
};

TEST_F(AUProperties, LatencyAndTailInSecondsAtTheOutputRate) {
    // Set before the unit is made, because the maker builds the plug-in from the configuration of
    // that moment.
    Made::config.latency = 64;
    Made::config.tail = 10;
    AdapterUnit unit(Made::make);
    ASSERT_EQ(unit.setFormat(kAudioUnitScope_Output, 0, 48000, 2), noErr);
    Float64 latency = 0, tail = 0;
    ASSERT_EQ(unit.get(kAudioUnitProperty_Latency, &latency), noErr);
    ASSERT_EQ(unit.get(kAudioUnitProperty_TailTime, &tail), noErr);
    // The plug-in counts in samples and the host in seconds, so 64 samples at 48 kHz give about
    // 1.33 ms, and the 64 + 10 samples of the tail about 1.54 ms.
    EXPECT_DOUBLE_EQ(latency, 64.0 / 48000.0);
    EXPECT_DOUBLE_EQ(tail, 74.0 / 48000.0);  // the tail includes the latency
    // A rate of 0 has no meaning in seconds. Both properties must then answer 0 and not the
    // infinity that a division would give.
    const Float64 zero = 0.0;
    ASSERT_EQ(unit.set(kAudioUnitProperty_SampleRate, zero, kAudioUnitScope_Output), noErr);
    ASSERT_EQ(unit.get(kAudioUnitProperty_Latency, &latency), noErr);
    ASSERT_EQ(unit.get(kAudioUnitProperty_TailTime, &tail), noErr);
    EXPECT_EQ(latency, 0.0);
    EXPECT_EQ(tail, 0.0);

    // With no latency either, the sum is 0 and the property is reported as absent. It takes a
    // second unit, as the first keeps the plug-in it was made with.
    Made::config.latency = Made::config.tail = 0;
    AdapterUnit none(Made::make);
    EXPECT_EQ(none.get(kAudioUnitProperty_TailTime, &tail),
              kAudioUnitErr_InvalidProperty);  // no tail to report
}

TEST_F(AUProperties, BypassSwitchesWithoutResettingAndThePluginKeepsRunning) {
    AdapterUnit unit(Made::make);
    Source in;
    in.channels = {std::vector<float>(1024, 0.25f), std::vector<float>(1024, -0.25f)};
    ASSERT_EQ(unit.start(in), noErr);
    // Taken after the start, so resets made while starting do not count against bypass.
    const int resets = Made::last->resets;
    // 7 is neither of the valid answers, so a get that leaves the flag alone fails the check.
    UInt32 flag = 7;
    ASSERT_EQ(unit.get(kAudioUnitProperty_BypassEffect, &flag), noErr);
    EXPECT_EQ(flag, 0u);
    // Covers setting it on twice, switching it off, and a value other than 0 or 1. The final 5
    // counts as on and reads back as 1.
    for (UInt32 value : {1u, 1u, 0u, 5u}) ASSERT_EQ(unit.set(kAudioUnitProperty_BypassEffect, value), noErr);
    ASSERT_EQ(unit.get(kAudioUnitProperty_BypassEffect, &flag), noErr);
    EXPECT_EQ(flag, 1u);
    // Neither way resets: the plug-in's state stays current for when bypass ends.
    EXPECT_EQ(Made::last->resets, resets);
    OutputList out(2, 64);
    ASSERT_EQ(unit.render(out, 64, 0), noErr);
    // Bypass is still on here, and the plug-in has been called all the same.
    EXPECT_EQ(Made::last->processCalls.size(), 1u);
    // The input starts at 0.25, so an undelayed copy of it would fail here. Bypassed sound keeps
    // the plug-in's latency and stays in time with the rest of the host.
    EXPECT_EQ(out.channel(0)[0], 0.0f);  // the first of 64 samples of delay
}

TEST_F(AUProperties, OfflineRenderReachesThePluginAndAnnouncesTheLatency) {
    AdapterUnit unit(Made::make);
    // Listens before the property is set, because the notice is sent during that call.
    PropertyNotices notices(unit.get(), kAudioUnitProperty_Latency);
    ASSERT_EQ(unit.set(kAudioUnitProperty_OfflineRender, UInt32{1}), noErr);
    EXPECT_TRUE(Made::last->offline);
    EXPECT_EQ(notices.count(), 1);  // whether or not the latency changed
    UInt32 offline = 0;
    ASSERT_EQ(unit.get(kAudioUnitProperty_OfflineRender, &offline), noErr);
    EXPECT_EQ(offline, 1u);
    ASSERT_EQ(unit.set(kAudioUnitProperty_OfflineRender, UInt32{0}), noErr);
    EXPECT_FALSE(Made::last->offline);
    // Only the global scope has it.
    EXPECT_NE(unit.get(kAudioUnitProperty_OfflineRender, &offline, kAudioUnitScope_Input), noErr);
}

TEST_F(AUProperties, PrivatePropertiesGiveThePluginAndTheAdapter) {
    AdapterUnit unit(Made::make);
    PluginInterface* plugin = nullptr;
    au::AUWrapper* wrapper = nullptr;
    ASSERT_EQ(unit.get(au::kAudioUnitProperty_PluginInterface, &plugin), noErr);
    ASSERT_EQ(unit.get(au::kAudioUnitProperty_Wrapper, &wrapper), noErr);
    EXPECT_EQ(plugin, Made::last);
    EXPECT_EQ(wrapper, unit.wrapper());
    UInt32 size = 0;
    // Starts as true, so the check below shows that the call really cleared it.
    Boolean writable = true;
    ASSERT_EQ(AudioUnitGetPropertyInfo(unit.get(), au::kAudioUnitProperty_Wrapper, kAudioUnitScope_Global, 0,
                                       &size, &writable),
              noErr);
    // One pointer in a 64-bit process.
    EXPECT_EQ(size, 8u);
    EXPECT_FALSE(writable);
    // The Cocoa view belongs to the view layer; without it the unit offers none.
    AudioUnitCocoaViewInfo view{};
    EXPECT_EQ(unit.get(kAudioUnitProperty_CocoaUI, &view), kAudioUnitErr_InvalidProperty);
}

TEST_F(AUProperties, ParameterTextsBothWays) {
    AdapterUnit unit;
    const float half = 0.5f;
    AudioUnitParameterStringFromValue toText{0, &half, nullptr};
    ASSERT_EQ(unit.get(kAudioUnitProperty_ParameterStringFromValue, &toText), noErr);
    // The string from the adapter is the caller's to release, which the holder does at the end of
    // the test.
    Holder<CFStringRef> text(toText.outString);
    char buffer[64];
    ASSERT_TRUE(CFStringGetCString(text.get(), buffer, sizeof buffer, kCFStringEncodingASCII));
    EXPECT_STREQ(buffer, "-11.3dB");
    AudioUnitParameterStringFromValue current{2, nullptr, nullptr};  // no value: the current one
    ASSERT_EQ(unit.get(kAudioUnitProperty_ParameterStringFromValue, &current), noErr);
    Holder<CFStringRef> release(current.outString);
    ASSERT_TRUE(CFStringGetCString(release.get(), buffer, sizeof buffer, kCFStringEncodingASCII));
    EXPECT_STREQ(buffer, "200.0ms");

    // A wrong value must be refused and not read as 0, so "Yes" for a switch is an error. The
    // minus sign in the last row is written as two adjacent literals because a hex escape takes in
    // every hex digit after it: joined, \x92 and 6 would be read as the single escape \x926.
    const struct {
        AudioUnitParameterID id;
        const char* text;  // UTF-8
        OSStatus result;
        float value;
    } cases[] = {
        {0, "-6", noErr, 0.6963463f},
        {2, "200", noErr, 0.6220732f},
        {3, "ON", noErr, 1.0f},
        {3, "Yes", kAudioUnitErr_InvalidPropertyValue, 0.0f},
        {0,
         "\xE2\x88\x92"
         "6",
         kAudioUnitErr_InvalidPropertyValue, 0.0f},  // a minus sign: not ASCII
    };
    for (const auto& c : cases) {
        Holder<CFStringRef> s(CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8));
        // outValue starts at -5, which no conversion gives. It is compared only after a success,
        // so the table does not fix what a refused text leaves there.
        AudioUnitParameterValueFromString request{c.id, s.get(), -5.0f};
        EXPECT_EQ(unit.get(kAudioUnitProperty_ParameterValueFromString, &request), c.result) << c.text;
        if (c.result == noErr) {
            EXPECT_FLOAT_EQ(request.outValue, c.value) << c.text;
        }
    }
    // A request without a string is refused like a text that cannot be read.
    AudioUnitParameterValueFromString none{0, nullptr, 0.0f};
    EXPECT_EQ(unit.get(kAudioUnitProperty_ParameterValueFromString, &none),
              kAudioUnitErr_InvalidPropertyValue);
}

TEST_F(AUProperties, ParameterInfoHasTheRealDefaultAndAReleasedName) {
    AdapterUnit unit;
    // The baseline for the leak check. Three rounds follow, each releasing the name it was given,
    // and the count must then be back at this number. A retain too many would leave an object per
    // round.
    const CFIndex objects = cf::liveObjectCount();
    for (int round = 0; round < 3; ++round) {
        AudioUnitParameterInfo info{};
        info.clumpID = 77;
        ASSERT_EQ(unit.get(kAudioUnitProperty_ParameterInfo, &info, kAudioUnitScope_Global, 2), noErr);
        // The old fixed-size name stays empty, so a host has to read cfNameString.
        EXPECT_EQ(info.name[0], 0);
        EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Generic);
        EXPECT_EQ(info.minValue, 0.0f);
        EXPECT_EQ(info.maxValue, 1.0f);
        // The same number that the text "200" converts to for this parameter in the test above, so
        // the two conversions agree.
        EXPECT_FLOAT_EQ(info.defaultValue, 0.6220732f);  // Release's own default, 200 ms
        EXPECT_EQ(info.flags, 0xC8200000u | kAudioUnitParameterFlag_CFNameRelease);
        EXPECT_EQ(info.clumpID, 77u);  // left as the host gave it
        char name[32];
        ASSERT_TRUE(CFStringGetCString(info.cfNameString, name, sizeof name, kCFStringEncodingASCII));
        EXPECT_STREQ(name, "Release");
        CFRelease(info.cfNameString);  // the release flag makes it the host's
    }
    EXPECT_EQ(cf::liveObjectCount(), objects);
    AudioUnitParameterInfo info{};
    // An ID past the last parameter and a scope other than the global one get the same error.
    EXPECT_EQ(unit.get(kAudioUnitProperty_ParameterInfo, &info, kAudioUnitScope_Global, 9),
              kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit.get(kAudioUnitProperty_ParameterInfo, &info, kAudioUnitScope_Input, 0),
              kAudioUnitErr_InvalidParameter);
}

TEST_F(AUProperties, ParametersAreThePluginsInTheGlobalScope) {
    AdapterUnit unit;
    ASSERT_EQ(AudioUnitSetParameter(unit.get(), 1, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    EXPECT_EQ(unit.plugin()->getParameter(1), 0.25f);
    // Changed behind the adapter's back, directly in the plug-in. The host must read 0.75 and not
    // the 0.25 it set itself, which shows that reads go to the plug-in and not to a stored copy.
    unit.plugin()->setParameter(1, 0.75f);
    AudioUnitParameterValue v = 0;
    ASSERT_EQ(AudioUnitGetParameter(unit.get(), 1, kAudioUnitScope_Global, 0, &v), noErr);
    EXPECT_EQ(v, 0.75f);
    EXPECT_EQ(AudioUnitGetParameter(unit.get(), 1, kAudioUnitScope_Output, 0, &v),
              kAudioUnitErr_InvalidParameter);
}

// The class info of a unit, owned.
Holder<CFPropertyListRef> classInfo(AdapterUnit& unit) {
    CFPropertyListRef plist = nullptr;
    // An EXPECT, because an ASSERT needs a function that returns void. If the call fails, the
    // holder is empty and the caller's own checks must notice.
    EXPECT_EQ(unit.get(kAudioUnitProperty_ClassInfo, &plist), noErr);
    return Holder<CFPropertyListRef>(plist);
}

TEST_F(AUProperties, StateCarriesTheChunkUnderPluginState) {
    AdapterUnit saved;
    saved.plugin()->setParameter(0, 0.3f);
    Holder<CFPropertyListRef> info = classInfo(saved);
    // Borrowed from the dictionary and not owned, so it is valid only while `info` lives.
    auto data = static_cast<CFDataRef>(
        CFDictionaryGetValue(static_cast<CFDictionaryRef>(info.get()), CFSTR("PluginState")));
    ASSERT_NE(data, nullptr);
    void* chunk = nullptr;
    // The plug-in is asked for its state a second time. Nothing changed in between, so the bytes
    // must equal those in the dictionary, which shows that the adapter stores the chunk as it is.
    const int32_t size = saved.plugin()->saveState(&chunk);
    ASSERT_EQ(CFDataGetLength(data), size);
    EXPECT_EQ(std::memcmp(CFDataGetBytePtr(data), chunk, static_cast<size_t>(size)), 0);
    // Goes back to the plug-in, which allocated it.
    saved.plugin()->freeBuffer(chunk);

    AdapterUnit restored;
    ASSERT_EQ(restored.set(kAudioUnitProperty_ClassInfo, info.get()), noErr);
    // Compared exactly: a value must survive saving and loading without rounding.
    EXPECT_EQ(restored.plugin()->getParameter(0), 0.3f);
    EXPECT_TRUE(restored.wrapper()->editorRefreshFlag().load());  // the load ended: the editor refreshes
}

TEST_F(AUProperties, EmptyMissingRefusedAndForeignPluginStates) {
    // An empty state must leave the key out altogether, and not store a chunk of no bytes.
    Made::config.state = {};
    AdapterUnit unit(Made::make);
    Holder<CFPropertyListRef> info = classInfo(unit);
    EXPECT_FALSE(CFDictionaryContainsKey(static_cast<CFDictionaryRef>(info.get()), CFSTR("PluginState")));
    EXPECT_EQ(Made::last->freed, 1);  // handed back even when empty

    // Loads a copy of the saved class info with the given object under the plug-in's key. Null
    // leaves the key missing, since `info` has none of its own.
    auto withState = [&](CFTypeRef value) {
        Holder<CFMutableDictionaryRef> dict(
            CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(info.get())));
        if (value != nullptr) CFDictionarySetValue(dict.get(), CFSTR("PluginState"), value);
        return unit.set(kAudioUnitProperty_ClassInfo, static_cast<CFPropertyListRef>(dict.get()));
    };
    EXPECT_EQ(withState(nullptr), noErr);
    Holder<CFDataRef> empty(CFDataCreate(nullptr, nullptr, 0));
    EXPECT_EQ(withState(empty.get()), noErr);
    EXPECT_TRUE(Made::last->loaded.empty());  // nothing to load either time

    const UInt8 bytes[] = {9, 8, 7};
    Holder<CFDataRef> chunk(CFDataCreate(nullptr, bytes, 3));
    EXPECT_EQ(withState(chunk.get()), noErr);
    EXPECT_EQ(Made::last->loaded.back(), (std::vector<uint8_t>{9, 8, 7}));
    // The key is present but holds a string where data is expected. That is an error, unlike a
    // missing key or empty data, which succeed.
    EXPECT_EQ(withState(CFSTR("not data")), kAudioUnitErr_InvalidPropertyValue);
    // Changes the configuration inside the plug-in already made. Made::config would only affect
    // the next one. The same three bytes that loaded above are now refused.
    Made::last->config.refuseState = true;
    EXPECT_EQ(withState(chunk.get()), kAudioUnitErr_InvalidPropertyValue);  // a refusal is not a success
}

// Events the adapter sends for its unit, as a host's listener sees them.
struct Events {
    struct Event {
        AudioUnitEventType type;
        AudioUnitParameterID parameter;
    };
    std::vector<Event> seen;
    AUEventListenerRef listener = nullptr;
    // The listener keeps the address of this object as its user data, so an Events must stay where
    // it was made. With no run loop and zero intervals, events are in `seen` as soon as the call
    // that caused them returns, and the tests rely on that.
    explicit Events(AudioUnit unit) {
        AUEventListenerCreate(
            [](void* self, void*, const AudioUnitEvent* e, UInt64, AudioUnitParameterValue) {
                // Reading the parameter member of the argument is valid because only parameter
                // events are subscribed to below.
                static_cast<Events*>(self)->seen.push_back(
                    {e->mEventType, e->mArgument.mParameter.mParameterID});
            },
            this, nullptr, nullptr, 0, 0, &listener);
        // Each event type needs its own subscription. The wildcard parameter covers all of the
        // unit's parameters in the global scope.
        for (AudioUnitEventType type :
             {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
              kAudioUnitEvent_EndParameterChangeGesture}) {
            AudioUnitEvent e{};
            e.mEventType = type;
            e.mArgument.mParameter = {unit, kAUParameterListener_AnyParameter, kAudioUnitScope_Global, 0};
            AUEventListenerAddEventType(listener, nullptr, &e);
        }
    }
    // Stops the calls before the object they point to goes away.
    ~Events() { AUListenerDispose(listener); }
};

TEST_F(AUProperties, ValueChangesReachTheHostOnlyInsideAGesture) {
    AdapterUnit unit(Made::make);
    // Declared after the unit, so it is destroyed first and the listener never outlives the unit
    // it watches.
    Events events(unit.get());
    std::atomic<bool>& refresh = unit.wrapper()->editorRefreshFlag();

    Made::last->setParameter(1, 0.9f);  // the host's own change, or a state load: not echoed
    EXPECT_TRUE(events.seen.empty());
    // Reads the flag and clears it in one step, so the next check sees only what happened after
    // this line.
    EXPECT_TRUE(refresh.exchange(false));

    // Only a change of state is announced. The seven calls' worth of noise a plug-in can make is
    // reduced here to one begin, one value and one end: the second begin, the second end and the
    // end for parameter 2, which was never begun, send nothing.
    Made::last->gestureBegin(1);
    Made::last->gestureBegin(1);  // already open
    Made::last->setParameter(1, 0.1f);
    Made::last->gestureEnd(1);
    Made::last->gestureEnd(1);  // not open any more
    Made::last->gestureEnd(2);
    ASSERT_EQ(events.seen.size(), 3u);
    EXPECT_EQ(events.seen[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(events.seen[1].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(events.seen[2].type, kAudioUnitEvent_EndParameterChangeGesture);
    for (const auto& e : events.seen) EXPECT_EQ(e.parameter, 1u);
    // The stray ends must not have upset the record of open gestures.
    EXPECT_EQ(unit.wrapper()->openGestures(), 0u);

    // Malformed calls: too small a record answers 0, a negative index 1; neither marks the editor.
    EXPECT_TRUE(refresh.exchange(false));
    // The record is an index and a value, 8 bytes together. A size of 4 cuts off the value and
    // answers 0. With the full 8 bytes the record is read, its index of -1 is ignored, and the
    // answer is 1.
    ParameterChange change{-1, 0.5f};
    EXPECT_EQ(Made::last->callCallback(CALLBACK_PARAMETER_CHANGED, nullptr, &change, 4, EXT_READ), 0);
    EXPECT_EQ(Made::last->callCallback(CALLBACK_PARAMETER_CHANGED, nullptr, &change, 8, EXT_READ), 1);
    int32_t index = -3;
    // The same rule for a record that is a single 4-byte index: 4 bytes are read and the negative
    // index ignored, 3 are too few.
    EXPECT_EQ(Made::last->callCallback(CALLBACK_BEGIN_EDIT, "", &index, 4, EXT_READ), 1);
    EXPECT_EQ(Made::last->callCallback(CALLBACK_BEGIN_EDIT, "", &index, 3, EXT_READ), 0);
    // The flag was cleared just before the malformed calls, so it would show if one of them had
    // been taken for a real change.
    EXPECT_FALSE(refresh.load());
    EXPECT_EQ(events.seen.size(), 3u);
}

// The host's own changes are not announced back even while the editor holds a gesture on the
// parameter: a restored state or the host's automation would pass for the user's drag.
TEST_F(AUProperties, HostSetsAndRestoresAreNotAnnouncedInsideAGesture) {
    AdapterUnit saved;
    saved.plugin()->setParameter(0, 0.25f);
    Holder<CFPropertyListRef> info = classInfo(saved);

    AdapterUnit unit;
    Events events(unit.get());
    int32_t index = 0;
    // The gesture opens first and stays open across the restore and the host's set, so being
    // inside a gesture cannot be what keeps those two silent.
    ASSERT_EQ(unit.plugin()->callCallback(CALLBACK_BEGIN_EDIT, "", &index, 4, EXT_READ | EXT_NOTIFY), 1);
    // Changes parameter 0 while its gesture is open. The adapter has to know that the change began
    // with the host, because the plug-in reports it like any other.
    ASSERT_EQ(unit.set(kAudioUnitProperty_ClassInfo, info.get()), noErr);
    EXPECT_EQ(unit.plugin()->getParameter(0), 0.25f);
    ASSERT_EQ(AudioUnitSetParameter(unit.get(), 0, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
    EXPECT_EQ(unit.plugin()->getParameter(0), 0.5f);
    unit.plugin()->setParameter(0, 0.75f);  // the user's drag, which is announced
    ASSERT_EQ(unit.plugin()->callCallback(CALLBACK_END_EDIT, "", &index, 4, EXT_READ | EXT_NOTIFY), 1);
    // Three value changes took place, to 0.25, 0.5 and 0.75, but only the last may be announced.
    // If the host's two were echoed, there would be five events.
    ASSERT_EQ(events.seen.size(), 3u);
    EXPECT_EQ(events.seen[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(events.seen[1].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(events.seen[2].type, kAudioUnitEvent_EndParameterChangeGesture);
}

// A host value outside 0..1 is taken as the nearer end and NaN not at all, as the VST3 adapter
// takes them, so the value, the sound and what a saved state restores all agree.
TEST_F(AUProperties, OutOfRangeHostValuesSoundAndRestoreAlike) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Both ends are tried, and an infinity too. NaN has no nearer end, so that row expects the 0.4
    // set beforehand.
    struct Case {
        AudioUnitParameterID id;  // 0 Threshold and 1 Ceiling (decibel law), 2 Release (time)
        float value, expected;
    } cases[] = {{0, -0.5f, 0.0f}, {0, 1.5f, 1.0f},  {1, -0.5f, 0.0f}, {1, -inf, 0.0f},
                 {2, 1.5f, 1.0f},  {2, -0.5f, 0.0f}, {0, nan, 0.4f}};
    constexpr UInt32 kFrames = 512;
    for (const Case& c : cases) {
        AdapterUnit set;
        // A known value in range first. It is what the NaN case must leave in place, and it makes
        // a clamped result visible as a change.
        ASSERT_EQ(AudioUnitSetParameter(set.get(), c.id, kAudioUnitScope_Global, 0, 0.4f, 0), noErr);
        ASSERT_EQ(AudioUnitSetParameter(set.get(), c.id, kAudioUnitScope_Global, 0, c.value, 0), noErr);
        AudioUnitParameterValue value = -1.0f;
        ASSERT_EQ(AudioUnitGetParameter(set.get(), c.id, kAudioUnitScope_Global, 0, &value), noErr);
        EXPECT_EQ(value, c.expected) << c.id << ": " << c.value;
        Holder<CFPropertyListRef> info = classInfo(set);
        AdapterUnit restored;
        ASSERT_EQ(restored.set(kAudioUnitProperty_ClassInfo, info.get()), noErr);
        // The restored unit never saw the out-of-range value, only the saved state, so the two
        // agree only if the clamped value is what was saved.
        EXPECT_FLOAT_EQ(restored.plugin()->getParameter(static_cast<int32_t>(c.id)), value);

        // A loud signal, far above any threshold, through both.
        Source loudSet, loudRestored;
        std::vector<float> loud(kFrames);
        // A sine with a peak of 3.0 and a period of about 126 samples, so the 512 frames hold
        // roughly four cycles.
        for (UInt32 i = 0; i < kFrames; ++i) loud[i] = 3.0f * std::sin(0.05f * static_cast<float>(i));
        loudSet.channels = loudRestored.channels = {loud, loud};
        // Both units start only now, after the set and the restore, and take equal input from
        // separate sources, so neither render moves the other's position.
        ASSERT_EQ(set.start(loudSet), noErr);
        ASSERT_EQ(restored.start(loudRestored), noErr);
        OutputList outSet(2, kFrames), outRestored(2, kFrames);
        ASSERT_EQ(set.render(outSet, kFrames, 0), noErr);
        ASSERT_EQ(restored.render(outRestored, kFrames, 0), noErr);
        // The outputs must match bit for bit. Comparing the bytes also works if a sample were NaN,
        // which never equals itself as a float.
        for (UInt32 ch = 0; ch < 2; ++ch)
            EXPECT_EQ(std::memcmp(outSet.channel(ch), outRestored.channel(ch), kFrames * sizeof(float)), 0)
                << c.id << ": " << c.value;
    }
}

TEST_F(AUProperties, FixedAnswers) {
    AdapterUnit unit;
    EXPECT_EQ(GetComponentVersion(unit.get()), 0x00020000);
    CFArrayRef presets = nullptr;
    // No factory presets are offered, and the property answers as absent, not with an empty list.
    EXPECT_EQ(unit.get(kAudioUnitProperty_FactoryPresets, &presets), kAudioUnitErr_InvalidProperty);
    Source in;
    in.channels = {std::vector<float>(64), std::vector<float>(64)};
    ASSERT_EQ(unit.start(in), noErr);
    // Formats are fixed while the unit is initialised.
    EXPECT_EQ(unit.setFormat(kAudioUnitScope_Input, 0, 48000, 1), kAudioUnitErr_PropertyNotWritable);
    // The same format that was refused a moment ago is accepted once the unit is uninitialised, so
    // the refusal came from the unit's state and not from the format.
    AudioUnitUninitialize(unit.get());
    EXPECT_EQ(unit.setFormat(kAudioUnitScope_Input, 0, 48000, 1), noErr);
}

}  // namespace
}  // namespace vexo::testing
