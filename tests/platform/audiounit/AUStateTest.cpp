// The class-info state: what the base saves, restoring it (also through the XML form hosts store),
// and damaged or foreign state refused without a change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestHost.h"
#include "corefoundation/CFHolder.h"
#include "corefoundation/CFTesting.h"
#include "corefoundation/CoreFoundation.h"

namespace {

using vexo::cf::Holder;
using vexo::testing::FakeEffect;
using vexo::testing::Unit;

// Saves a unit's state through the class-info property, checks its entries, then writes whole or
// edited states back through the same property. Success or refusal shows in the returned status
// and in the gain parameter read afterwards. The helper edited always starts from a state the unit
// has just saved, so a case differs from a valid state in one entry only. Core Foundation
// references sit in Holders, because the round-trip test also compares the count of live objects.
Holder<CFDictionaryRef> classInfo(Unit& u) {
    CFPropertyListRef plist = nullptr;
    EXPECT_EQ(u.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &plist), noErr);
    return Holder<CFDictionaryRef>(static_cast<CFDictionaryRef>(plist));
}

// The lookup is borrowed, so nothing is released here. The key must be present and hold a
// CFNumber; v keeps -1 if the conversion fails.
SInt64 numberAt(CFDictionaryRef d, CFStringRef key) {
    SInt64 v = -1;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(d, key)), kCFNumberSInt64Type, &v);
    return v;
}

// The status is dropped: a failed read leaves 0, which none of the tests expects as a gain.
AudioUnitParameterValue gainOf(Unit& u) {
    AudioUnitParameterValue v = 0;
    AudioUnitGetParameter(u.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, &v);
    return v;
}

// The property's value is the reference itself, so the unit gets the address of a pointer and a
// pointer's size, not the dictionary's contents.
OSStatus restore(Unit& u, CFPropertyListRef plist) {
    return u.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, plist);
}

TEST(AUState, SavesIdentityParametersAndNames) {
    Unit u;
    AudioUnitSetParameter(u.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, 0.75f, 0);
    u.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, CFSTR("Main"));
    Holder<CFDictionaryRef> d = classInfo(u);
    ASSERT_TRUE(d);
    EXPECT_EQ(numberAt(d.get(), CFSTR("version")), 0);
    EXPECT_EQ(numberAt(d.get(), CFSTR("type")), static_cast<SInt64>(FakeEffect::kType));
    EXPECT_EQ(numberAt(d.get(), CFSTR("subtype")), static_cast<SInt64>(FakeEffect::kSubtype));
    EXPECT_EQ(numberAt(d.get(), CFSTR("manufacturer")), static_cast<SInt64>(FakeEffect::kManufacturer));
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(d.get(), CFSTR("name")), CFSTR("Untitled")));

    // Global scope, element 0, two parameters: (0, 0.75) and (1, 0), big-endian.
    const UInt8 expected[] = {0, 0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 2, 0, 0,
                              0, 0, 0x3F, 0x40, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    CFDataRef data = static_cast<CFDataRef>(CFDictionaryGetValue(d.get(), CFSTR("data")));
    // One group is a 12-byte header (scope, element, count) and 8 bytes per record, so two
    // parameters take 12 + 2 * 8 = 28 bytes. The length must hold before memcmp reads that many.
    ASSERT_EQ(CFDataGetLength(data), static_cast<CFIndex>(sizeof expected));
    // 0.75 is exactly 0x3F400000 as a float, so the bytes can be compared without rounding.
    EXPECT_EQ(std::memcmp(CFDataGetBytePtr(data), expected, sizeof expected), 0);

    // Names are nested by scope and then element, both as decimal string keys: the output scope is
    // 2, so "Main" lies under "2" and then "0".
    CFDictionaryRef names =
        static_cast<CFDictionaryRef>(CFDictionaryGetValue(d.get(), CFSTR("element-name")));
    CFDictionaryRef outputs = static_cast<CFDictionaryRef>(CFDictionaryGetValue(names, CFSTR("2")));
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(outputs, CFSTR("0")), CFSTR("Main")));

    // The dictionary is the caller's, and mutable, so a subclass can add its own keys.
    CFDictionarySetValue(d.as<CFMutableDictionaryRef>(), CFSTR("PluginState"), kCFBooleanTrue);
    EXPECT_TRUE(CFDictionaryContainsKey(d.get(), CFSTR("PluginState")));
}

TEST(AUState, RestoresThroughTheXmlFormHostsStore) {
    // Counted before either unit exists and compared after the inner block has destroyed both
    // units and all holders, so a reference kept by save or restore shows up.
    const CFIndex before = vexo::cf::liveObjectCount();
    {
        Unit source;
        AudioUnitSetParameter(source.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, 0.25f, 0);
        source.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, CFSTR("Left and right"));
        Holder<CFDictionaryRef> saved = classInfo(source);
        Holder<CFDataRef> xml(
            CFPropertyListCreateData(nullptr, saved.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
        ASSERT_TRUE(xml);
        Holder<CFPropertyListRef> loaded(
            CFPropertyListCreateWithData(nullptr, xml.get(), 0, nullptr, nullptr));
        ASSERT_TRUE(loaded);

        // A new unit starts at gain 1, so 0.25 can only have come from the loaded state.
        Unit target;
        ASSERT_EQ(restore(target, loaded.get()), noErr);
        EXPECT_EQ(gainOf(target), 0.25f);
        CFStringRef name = nullptr;
        ASSERT_EQ(target.get(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, &name), noErr);
        // The name read back is the caller's to release; without this holder the final count would
        // be off by one.
        Holder<CFStringRef> held(name);
        EXPECT_TRUE(CFEqual(name, CFSTR("Left and right")));
    }
    EXPECT_EQ(vexo::cf::liveObjectCount(), before);
}

// A copy of a saved state with one entry replaced (or removed, for a null value).
Holder<CFDictionaryRef> edited(Unit& u, CFStringRef key, CFTypeRef value) {
    Holder<CFDictionaryRef> saved = classInfo(u);
    // A capacity of 0 sets no limit, so a key the saved state lacks can be added. Only the
    // dictionary is copied; its values are shared with the saved one.
    Holder<CFMutableDictionaryRef> copy(CFDictionaryCreateMutableCopy(nullptr, 0, saved.get()));
    if (value != nullptr)
        CFDictionarySetValue(copy.get(), key, value);
    else
        CFDictionaryRemoveValue(copy.get(), key);
    // Ownership moves from the mutable holder to the returned one without another retain.
    return Holder<CFDictionaryRef>(copy.release());
}

// CFDataCreate copies the bytes, so the vector may go when this returns.
Holder<CFDataRef> bytes(std::vector<UInt8> b) {
    return Holder<CFDataRef>(CFDataCreate(nullptr, b.data(), static_cast<CFIndex>(b.size())));
}

Holder<CFNumberRef> number(SInt32 v) {
    return Holder<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
}

TEST(AUState, ForeignOrDamagedStateIsRefusedAndChangesNothing) {
    Unit u;
    // 0.5 differs from both the starting gain of 1 and the 2.0 in the damaged data, so a partly
    // applied state is noticed.
    AudioUnitSetParameter(u.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, 0.5f, 0);
    // Valid records for gain 2.0 first, then the damage: later records must not be applied either.
    const std::vector<UInt8> gainTwo = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x40, 0, 0, 0};
    // Works on a copy of the 20 valid bytes, so each tail starts exactly where a second group
    // header would and the cases don't build on each other.
    auto withTail = [&](std::vector<UInt8> tail) {
        std::vector<UInt8> b = gainTwo;
        b.insert(b.end(), tail.begin(), tail.end());
        return bytes(b);
    };
    struct Case {
        const char* what;
        CFStringRef key;
        // An empty holder makes edited remove the key instead of replacing its value.
        Holder<CFTypeRef> value;
    };
    std::vector<Case> cases;
    cases.push_back({"version", CFSTR("version"), Holder<CFTypeRef>(number(1).release())});
    cases.push_back({"no version", CFSTR("version"), Holder<CFTypeRef>()});
    cases.push_back({"subtype", CFSTR("subtype"), Holder<CFTypeRef>(number(0x4f746872).release())});
    cases.push_back({"manufacturer", CFSTR("manufacturer"), Holder<CFTypeRef>(number(1).release())});
    // The presence of this key is enough for a refusal, even with the value 0.
    cases.push_back({"part", CFSTR("part"), Holder<CFTypeRef>(number(0).release())});
    // The holder will release its value, so the constant string is retained first.
    cases.push_back({"data type", CFSTR("data"), Holder<CFTypeRef>(CFRetain(CFSTR("data")))});
    // Three bytes are left where a group header needs twelve.
    cases.push_back({"short header", CFSTR("data"), Holder<CFTypeRef>(withTail({0, 0, 0}).release())});
    // Scope 9 is refused although its count is 0 and there is no record to apply.
    cases.push_back({"bad scope", CFSTR("data"),
                     Holder<CFTypeRef>(withTail({0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0}).release())});
    // The header claims 0xFFFFFFFF records of 8 bytes with only 2 bytes left, so the count has to
    // be checked against the remaining length.
    cases.push_back(
        {"count past end", CFSTR("data"),
         Holder<CFTypeRef>(withTail({0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}).release())});
    cases.push_back({"names type", CFSTR("element-name"), Holder<CFTypeRef>(number(2).release())});
    for (const Case& c : cases) {
        // Each pass saves the unit afresh. Since a refusal leaves the gain at 0.5, every case
        // starts from the same state.
        Holder<CFDictionaryRef> state = edited(u, c.key, c.value.get());
        EXPECT_EQ(restore(u, state.get()), kAudioUnitErr_InvalidPropertyValue) << c.what;
        EXPECT_EQ(gainOf(u), 0.5f) << c.what;
    }
    EXPECT_EQ(restore(u, CFSTR("not a dictionary")), kAudioUnitErr_InvalidPropertyValue);
    // A typed null makes set pass a valid address and size with a null reference inside, which is
    // different from passing no value.
    const CFPropertyListRef none = nullptr;
    EXPECT_EQ(u.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, none),
              kAudioUnitErr_InvalidPropertyValue);
}

TEST(AUState, ParametersTheUnitLacksAreSkippedAndDataMayBeAbsent) {
    Unit u;
    // Gain 2.0, then an unknown id 9 on global element 0, then an input element that does not exist.
    Holder<CFDataRef> data = bytes({0, 0, 0, 0, 0,    0,    0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0x40, 0, 0, 0,
                                    0, 0, 0, 9, 0x3F, 0x80, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 0,    0, 0, 0});
    // The first group takes 12 + 2 * 8 = 28 bytes; the last 12 are a header for input element 5
    // with no records. Unlike an unknown scope, an unknown element or id does not make the state
    // invalid.
    Holder<CFDictionaryRef> state = edited(u, CFSTR("data"), data.get());
    ASSERT_EQ(restore(u, state.get()), noErr);
    EXPECT_EQ(gainOf(u), 2.0f);
    Holder<CFDictionaryRef> noData = edited(u, CFSTR("data"), nullptr);
    // Set after noData was saved, so the check shows that a state without data leaves the current
    // gain alone.
    AudioUnitSetParameter(u.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, 0.5f, 0);
    EXPECT_EQ(restore(u, noData.get()), noErr);
    EXPECT_EQ(gainOf(u), 0.5f);
}

}  // namespace
