// Event listeners and instances used from several threads at once: notifications from two
// threads while a third registers and disposes listeners and opens and closes instances.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audiotoolbox/AudioToolbox.h"

namespace {

// Counts deliveries while the listener registry and the component calls are under load from three
// threads. Two threads send the same event, and a third keeps adding and removing its own listener
// and instance. One listener stays registered throughout and gives the count its lower bound.
std::atomic<int> delivered{0};

// Runs on whichever thread sends the event, hence the atomic counter.
void count(void*, void*, const AudioUnitEvent*, UInt64, AudioUnitParameterValue) { delivered.fetch_add(1); }

ComponentResult quietEntry(ComponentParameters* p, Handle) {
    return p->what == kComponentOpenSelect || p->what == kComponentCloseSelect
               ? OSStatus{noErr}
               : OSStatus{badComponentSelector};
}

TEST(ToolboxThreads, NotifyRegisterAndOpenConcurrently) {
    ComponentDescription d{0x61756d66, 0x54737433, 0x5665786f, 0, 0};
    Component c = RegisterComponent(&d, quietEntry, 0, nullptr, nullptr, nullptr);
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(c, &unit), noErr);

    // Registered before the threads start and disposed after they end, so it must hear all the
    // notifications.
    AUEventListenerRef steady = nullptr;
    AUEventListenerCreate(count, nullptr, nullptr, nullptr, 0, 0, &steady);
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_BeginParameterChangeGesture;
    e.mArgument.mParameter = {unit, 0, kAudioUnitScope_Global, 0};
    AUEventListenerAddEventType(steady, nullptr, &e);

    std::atomic<bool> stop{false};
    auto notifier = [&] {
        for (int i = 0; i < 2000; ++i) AUEventListenerNotify(nullptr, nullptr, &e);
    };
    std::thread churn([&] {
        while (!stop.load()) {
            AUEventListenerRef l = nullptr;
            AUEventListenerCreate(count, nullptr, nullptr, nullptr, 0, 0, &l);
            AUEventListenerAddEventType(l, nullptr, &e);
            AUListenerDispose(l);
            AudioUnit other = nullptr;
            if (AudioComponentInstanceNew(c, &other) == noErr) AudioComponentInstanceDispose(other);
        }
    });
    std::thread a(notifier), b(notifier);
    a.join();
    b.join();
    // Set only after both notifiers have finished, so the churn overlaps them; joining churn
    // before this would never return.
    stop = true;
    churn.join();
    // Two threads times 2000 events is 4000. The short-lived listeners may add more, so the count
    // has no upper limit.
    EXPECT_GE(delivered.load(), 4000);
    AUListenerDispose(steady);
    AudioComponentInstanceDispose(unit);
}

}  // namespace
