// The Component Manager and Audio Component calls: registration, instances and their storage,
// request packing, and the process calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audiotoolbox/AudioToolbox.h"
#include "audiotoolbox/ComponentRequest.h"
#include "audiotoolbox/ToolboxControl.h"
#include "corefoundation/CFHolder.h"

namespace {

using vexo::cf::Holder;
using vexo::components::argument;
using vexo::components::Request;

// What one request carried, copied out of its parameter block so that it can be checked after the
// call has returned.
struct Call {
    SInt16 what;
    Handle storage;
    ComponentInstance instance;
};

// An entry point that records every request and answers open and close as told.
struct Recorder {
    std::vector<Call> calls;
    // Set by a test before it opens an instance; anything but noErr makes the entry refuse.
    ComponentResult openResult = noErr;
    char cookie = 0;
};
// Global because the entry point is a plain function, and a refused or first open brings no
// storage through which it could find its recorder.
Recorder recorder;

// Records the request before answering it, so refused and unknown requests show up in the log as
// well. Storage is set only on an accepted open.
ComponentResult recordingEntry(ComponentParameters* p, Handle storage) {
    recorder.calls.push_back({p->what, storage, vexo::components::requestInstance(p)});
    switch (p->what) {
        case kComponentOpenSelect:
            if (recorder.openResult == noErr) {
                // A Handle is a pointer to a pointer. The inner pointer is static because its
                // address is kept as the instance's storage after this call returns.
                static char* cookie = &recorder.cookie;
                // The open request has a single argument, the instance being opened: index 0 of 1.
                SetComponentInstanceStorage(argument<ComponentInstance>(p, 0, 1), &cookie);
            }
            return recorder.openResult;
        case kComponentCloseSelect: return noErr;
        case kComponentVersionSelect: return 0x00020000;
        default: return badComponentSelector;
    }
}

// The first character goes into the highest byte, so "aumf" gives 0x61756D66. The array type
// admits just four characters and the terminator, and the UInt8 casts keep a negative char from
// spreading its sign into the higher bytes.
constexpr OSType fourCC(const char (&s)[5]) {
    return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) |
           OSType(UInt8(s[3]));
}

ComponentDescription description(OSType type, OSType subtype, OSType manufacturer) {
    return ComponentDescription{type, subtype, manufacturer, 0, 0};
}

// Registered once per process: components live until exit.
Component recordingComponent() {
    // The static makes registration happen on the first call only. A second registration would
    // give the wildcard search another match, and that test expects none after the first.
    static Component c = [] {
        ComponentDescription d = description(fourCC("aumf"), fourCC("Tst1"), fourCC("Vexo"));
        // A Pascal string: the first byte is the length, 0x0d for the 13 characters after it.
        char name[] = "\x0dVexo: Tester!";
        // The name and this pointer are gone once the lambda returns, yet a test reads the name
        // back later, so registration has to copy it.
        char* handle = name;
        return RegisterComponent(&d, recordingEntry, 0, &handle, nullptr, nullptr);
    }();
    return c;
}

class ComponentManager : public ::testing::Test {
protected:
    void SetUp() override {
        recorder = Recorder{};
        // Tests compare with this count instead of zero, so instances open before the test do not
        // matter.
        openBefore_ = vexo::toolbox::openComponentInstanceCount();
    }
    // Runs after every test of the fixture: each instance that a test opens must be closed again,
    // on its own path.
    void TearDown() override { EXPECT_EQ(vexo::toolbox::openComponentInstanceCount(), openBefore_); }

private:
    int openBefore_ = 0;
};

TEST_F(ComponentManager, FindsRegisteredComponentsByDescriptionWithWildcards) {
    Component c = recordingComponent();
    ASSERT_NE(c, nullptr);
    // A zero field matches anything; only the subtype is asked for here.
    AudioComponentDescription any = description(0, fourCC("Tst1"), 0);
    EXPECT_EQ(AudioComponentFindNext(nullptr, &any), c);
    // The search goes on after c, and nothing else has this subtype.
    EXPECT_EQ(AudioComponentFindNext(c, &any), nullptr);
    // Subtype and manufacturer match but the type does not, which is enough to rule the component
    // out.
    AudioComponentDescription other = description(fourCC("aufx"), fourCC("Tst1"), fourCC("Vexo"));
    EXPECT_EQ(AudioComponentFindNext(nullptr, &other), nullptr);
    EXPECT_GE(CountComponents(nullptr), 1);

    AudioComponentDescription got{};
    ASSERT_EQ(AudioComponentGetDescription(c, &got), noErr);
    EXPECT_EQ(got.componentManufacturer, static_cast<OSType>(fourCC("Vexo")));
    CFStringRef name = nullptr;
    ASSERT_EQ(AudioComponentCopyName(c, &name), noErr);
    // A Copy call hands its caller a reference, and the holder takes charge of it.
    Holder<CFStringRef> held(name);
    char text[32];
    ASSERT_TRUE(CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8));
    EXPECT_STREQ(text, "Vexo: Tester!");
}

TEST_F(ComponentManager, OpenStoresWhatTheEntryStoresAndCloseForgetsTheInstance) {
    AudioComponentInstance ci = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(recordingComponent(), &ci), noErr);
    // SetUp emptied the log, so the open request must be the only entry.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].what, kComponentOpenSelect);
    // Storage is null during open, because it is the entry's answer to open that sets it.
    EXPECT_EQ(recorder.calls[0].storage, nullptr);
    EXPECT_EQ(recorder.calls[0].instance, ci);
    const Handle stored = GetComponentInstanceStorage(ci);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(AudioComponentInstanceGetComponent(ci), recordingComponent());

    // Every later request reaches the entry with the stored storage.
    EXPECT_EQ(GetComponentVersion(ci), 0x00020000);
    EXPECT_EQ(recorder.calls.back().storage, stored);

    EXPECT_EQ(AudioComponentInstanceDispose(ci), noErr);
    EXPECT_EQ(recorder.calls.back().what, kComponentCloseSelect);
    EXPECT_EQ(recorder.calls.back().storage, stored);
    // Taken after the close request, so the last check can tell whether any of the calls on the
    // dead instance got through.
    const size_t calls = recorder.calls.size();
    EXPECT_EQ(GetComponentVersion(ci), badComponentInstance);
    EXPECT_EQ(GetComponentInstanceStorage(ci), nullptr);
    EXPECT_EQ(AudioComponentInstanceDispose(ci), badComponentInstance);
    EXPECT_EQ(recorder.calls.size(), calls);  // a closed instance never reaches the entry
}

TEST_F(ComponentManager, RefusedOpenLeavesNoInstanceAndReportsTheResult) {
    recorder.openResult = kAudioUnitErr_InvalidElement;
    // Starts as a value other than null, to show that a refused open overwrites it.
    AudioComponentInstance ci = reinterpret_cast<AudioComponentInstance>(1);
    EXPECT_EQ(AudioComponentInstanceNew(recordingComponent(), &ci), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(ci, nullptr);
    recorder.openResult = memFullErr;
    ComponentInstance carbon = nullptr;
    EXPECT_EQ(OpenAComponent(recordingComponent(), &carbon), memFullErr);
    EXPECT_EQ(carbon, nullptr);
    // This call has no result code to return, so null is the only sign of the refusal.
    EXPECT_EQ(OpenComponent(recordingComponent()), nullptr);
}

TEST_F(ComponentManager, ReusedSlotsDoNotReviveOldInstances) {
    AudioComponentInstance first = nullptr, second = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(recordingComponent(), &first), noErr);
    AudioComponentInstanceDispose(first);
    ASSERT_EQ(AudioComponentInstanceNew(recordingComponent(), &second), noErr);
    // Even if the second instance takes the slot of the first, its value differs, so the old one
    // stays invalid and does not quietly reach the new instance.
    EXPECT_NE(first, second);
    EXPECT_EQ(GetComponentVersion(first), badComponentInstance);
    EXPECT_EQ(GetComponentVersion(second), 0x00020000);
    // Refused while the second instance is open. The component stays registered, as the later
    // tests need: recordingComponent() will not register it again.
    EXPECT_EQ(UnregisterComponent(recordingComponent()), validInstancesExist);
    AudioComponentInstanceDispose(second);
}

TEST_F(ComponentManager, InstancesWithoutOpenReachTheEntryDirectly) {
    ComponentInstance ci = vexo::toolbox::newComponentInstance(recordingComponent());
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(GetComponentInstanceStorage(ci), nullptr);
    // The first ci is the instance the request is addressed to; the second is its one argument,
    // which the entry reads to know where to set the storage.
    Request open(kComponentOpenSelect, ci, ci);
    EXPECT_EQ(recordingEntry(open.parameters(), nullptr), noErr);
    EXPECT_NE(GetComponentInstanceStorage(ci), nullptr);
    vexo::toolbox::disposeComponentInstance(ci);
    EXPECT_EQ(GetComponentInstanceStorage(ci), nullptr);
    EXPECT_EQ(vexo::toolbox::newComponentInstance(nullptr), nullptr);
}

TEST(ComponentRequest, ArgumentsTravelLastFirstWithTheInstanceAfterThem) {
    int target = 0;
    // A made-up value that is only carried through the request and compared; no component stands
    // behind it.
    const auto ci = reinterpret_cast<ComponentInstance>(0x10001);
    Request r(kAudioUnitSetParameterSelect, ci, UInt32{7}, &target, Float32{0.25f}, SInt16{-3});
    const ComponentParameters* p = r.parameters();
    EXPECT_EQ(p->what, kAudioUnitSetParameterSelect);
    // The size covers the four arguments, each in a slot as wide as a long, and leaves out the
    // instance that follows them.
    EXPECT_EQ(p->paramSize, 4 * sizeof(long));
    EXPECT_EQ(vexo::components::argumentCount(p), 4);
    EXPECT_EQ(vexo::components::requestInstance(p), ci);
    // Argument i of n sits in slot n - 1 - i: with four arguments, 0 is in slot 3 and 3 in slot 0.
    EXPECT_EQ(static_cast<UInt32>(p->params[3]), 7u);  // the first argument in the highest slot
    EXPECT_EQ((argument<UInt32>(p, 0, 4)), 7u);
    EXPECT_EQ((argument<int*>(p, 1, 4)), &target);
    EXPECT_EQ((argument<Float32>(p, 2, 4)), 0.25f);
    // The sign survives the trip through the wider slot.
    EXPECT_EQ((argument<SInt16>(p, 3, 4)), -3);
    // A dispatcher expecting more arguments than sent reads zeros, not the neighbouring slots.
    EXPECT_EQ((argument<UInt32>(p, 0, 5)), 0u);
}

TEST(Processes, NameIsTheExecutablesUnlessOverriddenAndTheCallMayFail) {
    ProcessSerialNumber psn{};
    ASSERT_EQ(GetCurrentProcess(&psn), noErr);
    CFStringRef name = nullptr;
    ASSERT_EQ(CopyProcessName(&psn, &name), noErr);
    // The holder keeps the first string, which frees name for use by the next call.
    Holder<CFStringRef> own(name);
    EXPECT_GT(CFStringGetLength(name), 0);

    vexo::toolbox::setProcessName("Digital Performer");
    ASSERT_EQ(CopyProcessName(&psn, &name), noErr);
    Holder<CFStringRef> host(name);
    EXPECT_TRUE(CFEqual(name, CFSTR("Digital Performer")));
    // The override holds for the whole process, so it is taken back before other tests ask for the
    // name.
    vexo::toolbox::setProcessName(nullptr);

    vexo::toolbox::setCurrentProcessFails(true);
    EXPECT_EQ(GetCurrentProcess(&psn), procNotFound);
    // Restored at once for the same reason: the switch would make later calls fail as well.
    vexo::toolbox::setCurrentProcessFails(false);
    const ProcessSerialNumber elsewhere{0, 0x4242};
    EXPECT_EQ(CopyProcessName(&elsewhere, &name), procNotFound);
    // The variable still pointed to the previous name, so the failed call must have cleared it.
    EXPECT_EQ(name, nullptr);
}

}  // namespace
