// Timers on the main run loop, driven by a test clock.
#include "Tracked.h"
#include "carbon/SystemClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Target : public NSObject {
public:
    void tick(NSTimer* timer) {
        // The time is recorded before the hook runs, because the hook may invalidate the timer and
        // with it drop the last reference to this object. No member is touched once the hook
        // returns.
        times.push_back(NSDate::timeIntervalSinceReferenceDate());
        if (onTick) onTick(timer);
    }
    std::vector<double> times;
    std::function<void(NSTimer*)> onTick;
};

class TimerTest : public ::testing::Test {
protected:
    // Timers from the class methods are autoreleased, so this pool is what keeps a test's timer
    // pointer usable after the run loop has let go of an invalidated timer.
    void SetUp() override { pool = new NSAutoreleasePool(); }
    void TearDown() override {
        pool->release();
        // The main run loop is shared by all tests in the process. A repeating timer that a test
        // leaves valid would fire in later ones, so each test has to invalidate its own.
        EXPECT_EQ(NSRunLoop::mainRunLoop()->standinTimerCount(), 0u);
    }
    void runFor(double seconds) {
        NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(seconds));
    }

    // As a fixture member the clock exists before SetUp and until after TearDown, so everything a
    // test does runs on simulated time.
    standin::TestClock clock;
    NSAutoreleasePool* pool = nullptr;
};

TEST_F(TimerTest, SixtyHertzTimerFiresSixtyTimesInASimulatedSecond) {
    auto* target = new Target();
    const double start = NSDate::timeIntervalSinceReferenceDate();
    NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval(1.0 / 60, target, &Target::tick, nullptr, YES);
    runFor(1.0);
    // The sixtieth fire date falls on the end date itself, so rounding decides whether it still
    // counts; hence the tolerance of one.
    ASSERT_NEAR(static_cast<double>(target->times.size()), 60.0, 1.0);
    for (std::size_t i = 0; i < target->times.size(); ++i)
        EXPECT_NEAR(target->times[i] - start, static_cast<double>(i + 1) / 60, 2e-6);
    // The run loop waited for every timer: the clock now stands at the end of the second.
    EXPECT_NEAR(NSDate::timeIntervalSinceReferenceDate() - start, 1.0, 1e-6);
    timer->invalidate();
    target->release();
}

TEST_F(TimerTest, TimerHoldsItsTargetUntilInvalidated) {
    int deallocs = 0;
    auto* target = new Tracked<Target>(&deallocs);
    NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval(0.01, target, &Target::tick, nullptr, YES);
    // One reference from new and one from the timer.
    EXPECT_EQ(target->retainCount(), 2u);
    // From here the timer holds the only reference, so the target may be read only until the timer
    // is invalidated.
    target->release();
    runFor(0.055);  // a little past the fifth fire date, clear of rounding
    EXPECT_EQ(deallocs, 0);
    EXPECT_EQ(target->times.size(), 5u);
    timer->invalidate();
    EXPECT_EQ(deallocs, 1);
    EXPECT_FALSE(timer->isValid());  // still alive through the test's autorelease pool
}

TEST_F(TimerTest, OneShotTimerFiresOnceAndInvalidatesItself) {
    auto* target = new Target();
    NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval(0.02, target, &Target::tick, nullptr, NO);
    runFor(0.1);
    EXPECT_EQ(target->times.size(), 1u);
    EXPECT_FALSE(timer->isValid());
    // The timer gave up its reference when it invalidated itself; only the one from new is left.
    EXPECT_EQ(target->retainCount(), 1u);
    target->release();
}

TEST_F(TimerTest, LateRunLoopFiresOnceAndKeepsTheSchedule) {
    auto* target = new Target();
    const NSDate start = NSDate::date();
    NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval(0.010, target, &Target::tick, nullptr, YES);
    // The dates at 10, 20 and 30 ms have passed, and the next one is at 40 ms.
    clock.advanceMilliseconds(35);  // three fire dates missed
    // An end date of now lets the loop serve what is already due without waiting for more.
    NSRunLoop::currentRunLoop()->runUntilDate(NSDate::date());
    EXPECT_EQ(target->times.size(), 1u);
    // The next date stays on the original 10 ms grid: 40 ms, not 45 ms as it would be if counted
    // from the late firing.
    EXPECT_NEAR(timer->fireDate().timeIntervalSinceDate(start), 0.040, 1e-6);
    timer->invalidate();
    target->release();
}

TEST_F(TimerTest, ActionMayInvalidateAndDropTheLastReferenceToItsTarget) {
    int deallocs = 0;
    auto* target = new Tracked<Target>(&deallocs);
    NSTimer::scheduledTimerWithTimeInterval(0.01, target, &Target::tick, nullptr, YES);
    // The hook must be set before the release below, after which the test owns no reference and
    // must not use the target.
    target->onTick = [](NSTimer* t) { t->invalidate(); };  // the timer held the only reference
    target->release();
    runFor(0.05);
    EXPECT_EQ(deallocs, 1);
}

TEST_F(TimerTest, BlockTimersAndCommonModes) {
    int fired = 0;
    // This timer is on no run loop until addTimer puts it there, unlike the scheduled kind used
    // elsewhere.
    NSTimer* timer = NSTimer::timerWithTimeInterval(0.01, YES, [&fired](NSTimer*) { ++fired; });
    NSRunLoop::currentRunLoop()->addTimer(timer, NSRunLoopCommonModes);
    NSRunLoop::currentRunLoop()->runMode(NSEventTrackingRunLoopMode,
                                         NSDate::dateWithTimeIntervalSinceNow(0.035));
    // Fired at 10, 20 and 30 ms; the run ended at 35 ms.
    EXPECT_EQ(fired, 3);
    // A scheduled timer joins the default mode only. Were it to fire in the tracking mode, the
    // count would jump by 100 and not pass for an ordinary tick.
    NSTimer* defaultOnly =
        NSTimer::scheduledTimerWithTimeInterval(0.01, YES, [&fired](NSTimer*) { fired += 100; });
    NSRunLoop::currentRunLoop()->runMode(NSEventTrackingRunLoopMode,
                                         NSDate::dateWithTimeIntervalSinceNow(0.03));
    // The second run goes from 35 to 65 ms and takes in the dates at 40, 50 and 60 ms: three more.
    EXPECT_EQ(fired, 6);
    timer->invalidate();
    defaultOnly->invalidate();
}

// The pattern of the editor views: a timer while in a window, invalidated on leaving it.
class TickingView : public Tracked<NSView> {
public:
    using Tracked<NSView>::Tracked;
    // The timer retains the view as its target, so a view that kept its timer after leaving the
    // window would never be deallocated. Invalidating first also means that a move straight to
    // another window leaves one timer, not two.
    void viewDidMoveToWindow() override {
        if (timer != nullptr) timer->invalidate();
        timer = nullptr;
        if (window() != nullptr)
            timer = NSTimer::scheduledTimerWithTimeInterval(1.0 / 60, this, &TickingView::tick, nullptr, YES);
    }
    void tick(NSTimer*) {
        ++ticks;
        setNeedsDisplay(YES);
    }
    // Not retained: the run loop keeps the timer alive while it is valid, and the pointer is
    // cleared when the timer is invalidated.
    NSTimer* timer = nullptr;
    int ticks = 0;
};

TEST_F(TimerTest, ViewTicksWhileInAWindowAndDeallocsAfterLeavingIt) {
    int deallocs = 0;
    NSWindow* window = makeWindow(100, 100);
    auto* view = new TickingView(&deallocs);
    view->initWithFrame(NSMakeRect(0, 0, 10, 10));
    window->contentView()->addSubview(view);
    // The content view and the timer now hold the view.
    view->release();
    EXPECT_EQ(NSRunLoop::mainRunLoop()->standinTimerCount(), 1u);
    const NSUInteger displays = window->standinDisplayCount();
    runFor(0.105);
    // The sixth fire date is at 0.100 s and the seventh at 0.117 s, past the end of the run.
    EXPECT_EQ(view->ticks, 6);
    // Each tick asked for display, and the run loop redrew the window after it.
    EXPECT_EQ(window->standinDisplayCount() - displays, 6u);
    // Leaving the window invalidates the timer and the superview lets go, so both references are
    // gone and the view must not be used again.
    view->removeFromSuperview();
    EXPECT_EQ(deallocs, 1);
    window->close();
}

// The ownership steps of the editor's view layer: made and autoreleased inside a pool, kept by
// the parent and by one retain of the owner; removed and released on detach.
TEST_F(TimerTest, AttachedViewDeallocsOnceAfterDetach) {
    int deallocs = 0;
    NSWindow* window = makeWindow(100, 100);
    auto* attachPool = new NSAutoreleasePool();
    auto* view = new TickingView(&deallocs);
    view->initWithFrame(NSMakeRect(0, 0, 10, 10));
    view->autorelease();
    window->contentView()->addSubview(view);
    // Draining the pool takes back the reference from new; the superview and the timer still hold
    // the view.
    attachPool->release();
    view->retain();  // the owner's reference
    // Long enough for the fire date at 0.017 s but not for the one at 0.033 s.
    runFor(0.02);
    EXPECT_EQ(view->ticks, 1);
    auto* detachPool = new NSAutoreleasePool();
    view->removeFromSuperview();
    // The superview and the timer have let go, and the owner's reference alone keeps the view.
    EXPECT_EQ(deallocs, 0);
    view->release();
    detachPool->release();
    EXPECT_EQ(deallocs, 1);
    window->close();
}

}  // namespace

TEST(TimerRealClock, FiresWithoutATestClock) {
    auto* pool = new NSAutoreleasePool();
    int fired = 0;
    NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval(0.002, YES, [&fired](NSTimer*) { ++fired; });
    NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.02));
    // Nominally ten firings fit into 20 ms, but on real time a late run loop may skip fire dates,
    // so only one is required.
    EXPECT_GE(fired, 1);
    timer->invalidate();
    pool->release();
}
