// Audio Unit event listeners: which listeners an event reaches, the value a change carries, and
// listeners that change the registry while they run.
#include <gtest/gtest.h>

#include <vector>

#include "audiotoolbox/AudioToolbox.h"
#include "audiotoolbox/ComponentRequest.h"

namespace {

using vexo::components::argument;

// A unit whose parameter n has the value n / 2.
ComponentResult halvingEntry(ComponentParameters* p, Handle) {
    // The arguments of the call are read by position: the parameter ID is number 0 of 4, and the
    // pointer for the result is number 3.
    if (p->what == kAudioUnitGetParameterSelect) {
        // The ID becomes a floating value before the division, so parameter 3 reads as 1.5 and not
        // as 1.
        auto* out = argument<AudioUnitParameterValue*>(p, 3, 4);
        *out = static_cast<AudioUnitParameterValue>(argument<AudioUnitParameterID>(p, 0, 4)) / 2;
        return noErr;
    }
    // Opening and closing must succeed or no instance could be made or disposed. Other selectors
    // get badComponentSelector, so this unit can do nothing but report parameter values.
    return p->what == kComponentOpenSelect || p->what == kComponentCloseSelect
               ? OSStatus{noErr}
               : OSStatus{badComponentSelector};
}

// The component is registered on the first call and kept in a static, so later tests reuse it. The
// instance is new for each call, and the caller must dispose it.
AudioUnit openUnit() {
    static Component c = [] {
        ComponentDescription d{0x61756d66, 0x54737432, 0x5665786f, 0, 0};
        return RegisterComponent(&d, halvingEntry, 0, nullptr, nullptr, nullptr);
    }();
    AudioUnit unit = nullptr;
    // An ASSERT macro returns without a value, which a function returning AudioUnit cannot do, so
    // this is an EXPECT and the unit is returned even after a failure.
    EXPECT_EQ(AudioComponentInstanceNew(c, &unit), noErr);
    return unit;
}

// What one call of the listener procedure was given, copied out because the event pointer belongs
// to the sender.
struct Received {
    void* object;
    AudioUnitEventType type;
    AudioUnitParameterID id;
    AudioUnitParameterValue value;
};

// The user data of one listener. Logs are locals of the tests and are gone by TearDown, so
// TearDown must not send events.
struct Log {
    std::vector<Received> events;
    AUEventListenerRef disposeOnEvent = nullptr;
};

// Stores the event first and only then disposes the listener the log names, so the log shows the
// delivery that caused the disposal.
void record(void* refCon, void* object, const AudioUnitEvent* e, UInt64, AudioUnitParameterValue value) {
    Log* log = static_cast<Log*>(refCon);
    log->events.push_back({object, e->mEventType, e->mArgument.mParameter.mParameterID, value});
    if (log->disposeOnEvent != nullptr) {
        AUListenerDispose(log->disposeOnEvent);
        // Cleared so that a second event does not dispose the same listener again.
        log->disposeOnEvent = nullptr;
    }
}

// Fills in global scope and element 0. Both registrations and notifications are built here, so
// they match unless a test changes a field afterwards.
AudioUnitEvent parameterEvent(AudioUnitEventType type, AudioUnit unit, AudioUnitParameterID id) {
    AudioUnitEvent e{};
    e.mEventType = type;
    e.mArgument.mParameter = {unit, id, kAudioUnitScope_Global, 0};
    return e;
}

class EventListeners : public ::testing::Test {
protected:
    void SetUp() override { unit = openUnit(); }
    // Listeners go before the unit, since their registrations name it.
    void TearDown() override {
        for (AUEventListenerRef l : listeners) AUListenerDispose(l);
        AudioComponentInstanceDispose(unit);
    }
    // Creates a listener that writes to the given log and leaves its disposal to TearDown. No run
    // loop is given, and the tests read the log as soon as a notification returns, so delivery has
    // to happen inside AUEventListenerNotify.
    AUEventListenerRef listen(Log* log) {
        AUEventListenerRef l = nullptr;
        EXPECT_EQ(AUEventListenerCreate(record, log, nullptr, nullptr, 0.01f, 0.0f, &l), noErr);
        listeners.push_back(l);
        return l;
    }

    AudioUnit unit = nullptr;
    std::vector<AUEventListenerRef> listeners;
};

// Registers for three event types of parameter 3 and sends one of each, then a change of parameter
// 4, which must not be logged: four notifications, three entries.
TEST_F(EventListeners, GesturesAndChangesReachTheListenersOfThatParameter) {
    Log log;
    AUEventListenerRef l = listen(&log);
    int object = 0;
    for (AudioUnitEventType t :
         {kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_ParameterValueChange,
          kAudioUnitEvent_EndParameterChangeGesture}) {
        AudioUnitEvent e = parameterEvent(t, unit, 3);
        ASSERT_EQ(AUEventListenerAddEventType(l, &object, &e), noErr);
    }
    for (AudioUnitEventType t :
         {kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_ParameterValueChange,
          kAudioUnitEvent_EndParameterChangeGesture}) {
        AudioUnitEvent e = parameterEvent(t, unit, 3);
        EXPECT_EQ(AUEventListenerNotify(nullptr, nullptr, &e), noErr);
    }
    AudioUnitEvent otherParameter = parameterEvent(kAudioUnitEvent_ParameterValueChange, unit, 4);
    AUEventListenerNotify(nullptr, nullptr, &otherParameter);

    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    // A gesture carries no value: it arrives as 0 although the unit would report 1.5 for parameter
    // 3.
    EXPECT_EQ(log.events[0].value, 0.0f);
    EXPECT_EQ(log.events[1].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(log.events[1].value, 1.5f);  // read back from the unit
    EXPECT_EQ(log.events[1].object, &object);
    EXPECT_EQ(log.events[2].type, kAudioUnitEvent_EndParameterChangeGesture);
}

TEST_F(EventListeners, AnyParameterCoversTheUnitAndSendersAreSkipped) {
    Log mine, theirs;
    AUEventListenerRef a = listen(&mine);
    AUEventListenerRef b = listen(&theirs);
    int objectOfB = 0;
    AudioUnitEvent any =
        parameterEvent(kAudioUnitEvent_ParameterValueChange, unit, kAUParameterListener_AnyParameter);
    any.mArgument.mParameter.mScope = kAudioUnitScope_Output;  // scope and element do not matter then
    AUEventListenerAddEventType(a, nullptr, &any);
    AUEventListenerAddEventType(b, &objectOfB, &any);

    AudioUnitEvent change = parameterEvent(kAudioUnitEvent_ParameterValueChange, unit, 9);
    AUEventListenerNotify(a, nullptr, &change);  // a sent it
    EXPECT_EQ(mine.events.size(), 0u);
    EXPECT_EQ(theirs.events.size(), 1u);
    AUEventListenerNotify(nullptr, &objectOfB, &change);  // sent on behalf of b's object
    EXPECT_EQ(mine.events.size(), 1u);
    EXPECT_EQ(theirs.events.size(), 1u);

    // The wildcard covers parameters of its own unit only, so an event naming a null unit reaches
    // neither listener.
    AudioUnitEvent elsewhere = parameterEvent(kAudioUnitEvent_ParameterValueChange, nullptr, 9);
    AUEventListenerNotify(nullptr, nullptr, &elsewhere);
    EXPECT_EQ(mine.events.size(), 1u);

    // Removal names the same object and event as the registration. The next change then reaches b
    // alone: a stays at 1 and b goes from 1 to 2.
    AUEventListenerRemoveEventType(a, nullptr, &any);
    AUEventListenerNotify(nullptr, nullptr, &change);
    EXPECT_EQ(mine.events.size(), 1u);
    EXPECT_EQ(theirs.events.size(), 2u);
}

TEST_F(EventListeners, AListenerDisposedWhileEventsRunIsNotCalledAgain) {
    Log first, second;
    AUEventListenerRef a = listen(&first);
    AUEventListenerRef b = listen(&second);
    AudioUnitEvent e = parameterEvent(kAudioUnitEvent_BeginParameterChangeGesture, unit, 1);
    AUEventListenerAddEventType(a, nullptr, &e);
    AUEventListenerAddEventType(b, nullptr, &e);
    first.disposeOnEvent = b;  // a's procedure disposes b before b's turn
    // b was created last, so this takes it off the list. Without it TearDown would dispose b a
    // second time.
    listeners.pop_back();
    AUEventListenerNotify(nullptr, nullptr, &e);
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(second.events.size(), 0u);
    // A reference already disposed is answered with an error.
    EXPECT_EQ(AUListenerDispose(b), paramErr);
}

TEST_F(EventListeners, PropertyEventsMatchUnitPropertyScopeAndElement) {
    Log log;
    AUEventListenerRef l = listen(&log);
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_PropertyChange;
    e.mArgument.mProperty = {unit, 12, kAudioUnitScope_Global, 0};
    AUEventListenerAddEventType(l, nullptr, &e);
    AUEventListenerNotify(nullptr, nullptr, &e);
    // Only the element differs from the registration, 1 instead of 0, which is enough to keep the
    // event away.
    e.mArgument.mProperty.mElement = 1;
    AUEventListenerNotify(nullptr, nullptr, &e);
    EXPECT_EQ(log.events.size(), 1u);
    AudioUnitEvent bad{};
    // An event type outside the known ones is refused, as is a null event below.
    bad.mEventType = 9;
    EXPECT_EQ(AUEventListenerNotify(nullptr, nullptr, &bad), paramErr);
    EXPECT_EQ(AUEventListenerNotify(nullptr, nullptr, nullptr), paramErr);
}

}  // namespace
