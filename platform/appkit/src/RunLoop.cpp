// Dates, timers and run loops over the stand-in system clock.
#include "Internal.h"
#include "appkit/NSTimer.h"
#include "carbon/SystemClock.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <sys/syscall.h>

// Runs timers on per-thread run loops against a clock that tests can replace. A run loop retains
// its timers, picks the earliest one due in the running mode, waits for its date and fires it,
// then picks again until none is due before the limit. Timers point back to their loop without
// retaining it, so that invalidating one also removes it from the loop. Firing, invalidation and
// removal can each drop the last reference, which is why they hold extra retains or delay
// releases.
const NSRunLoopMode NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
const NSRunLoopMode NSRunLoopCommonModes = "kCFRunLoopCommonModes";
const NSRunLoopMode NSEventTrackingRunLoopMode = "NSEventTrackingRunLoopMode";
const NSRunLoopMode NSModalPanelRunLoopMode = "NSModalPanelRunLoopMode";

namespace {

// Replaces intervals of zero or less. The interval must be positive because fireFromRunLoop
// divides by it.
constexpr NSTimeInterval kMinimumInterval = 0.0001;

// On Linux the main thread's id equals the process id.
bool onMainThread() { return syscall(SYS_gettid) == getpid(); }

// A timer added in the common modes runs in each of AppKit's common modes.
bool modeMatches(const NSRunLoopMode& timerMode, const NSRunLoopMode& running) {
    if (timerMode == running) return true;
    return timerMode == NSRunLoopCommonModes &&
           (running == NSDefaultRunLoopMode || running == NSEventTrackingRunLoopMode ||
            running == NSModalPanelRunLoopMode);
}

// Waits (or, on a test clock, moves the clock) until the date has come.
void waitUntil(const NSDate& date) {
    const NSTimeInterval ahead = date.timeIntervalSinceNow();
    // Written as a negation so that a NaN interval returns as well as a date already past.
    if (!(ahead > 0)) return;
    // Rounded up, so the wait doesn't end a fraction of a microsecond before the date.
    const double us = std::ceil(ahead * 1e6);
    // The bound also keeps the cast within 64 unsigned bits, which end near 1.84e19.
    if (us >= 1.8e19) return;  // never: a date this far off is not waited for
    standin::waitUntilUptime(standin::uptimeMicroseconds() + static_cast<std::uint64_t>(us));
}

// Releases the thread's loop when the thread ends, which invalidates the timers still on it if
// that was the last reference.
struct ThreadRunLoop {
    NSRunLoop* loop = nullptr;
    ~ThreadRunLoop() { objc_release(loop); }
};
thread_local ThreadRunLoop threadRunLoop;

}  // namespace

NSDate NSDate::date() { return NSDate(standin::secondsSinceReferenceDate()); }
NSDate NSDate::dateWithTimeIntervalSinceNow(NSTimeInterval s) {
    return NSDate(standin::secondsSinceReferenceDate() + s);
}
NSDate NSDate::dateWithTimeIntervalSinceReferenceDate(NSTimeInterval s) { return NSDate(s); }
NSDate NSDate::distantFuture() { return NSDate(63113904000.0); }
NSDate NSDate::distantPast() { return NSDate(-63114076800.0); }
NSTimeInterval NSDate::timeIntervalSinceReferenceDate() { return standin::secondsSinceReferenceDate(); }
// Positive while the date lies ahead and negative once it has passed.
NSTimeInterval NSDate::timeIntervalSinceNow() const { return seconds - standin::secondsSinceReferenceDate(); }

NSTimer* NSTimer::make(NSTimeInterval interval, NSObject* target, Block action, NSObject* userInfo,
                       BOOL repeats) {
    auto* timer = new NSTimer();
    timer->interval = interval > 0 ? interval : kMinimumInterval;
    timer->nextFire = NSDate::dateWithTimeIntervalSinceNow(timer->interval);
    timer->target = objc_retain(target);
    timer->info = objc_retain(userInfo);
    timer->action = std::move(action);
    timer->repeating = repeats != NO;
    // The caller gets no reference of its own: the timer goes with the autorelease pool unless a
    // run loop or someone else retains it.
    return objc_autorelease(timer);
}

NSTimer* NSTimer::timerWithTimeInterval(NSTimeInterval interval, BOOL repeats, Block block) {
    return make(interval, nullptr, std::move(block), nullptr, repeats);
}

NSTimer* NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval interval, BOOL repeats, Block block) {
    NSTimer* timer = timerWithTimeInterval(interval, repeats, std::move(block));
    NSRunLoop::currentRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
    return timer;
}

void NSTimer::fire() {
    if (!valid) return;
    // The action may invalidate this timer (releasing the target) or drop the last outside
    // reference to the timer; both stay alive until it returns.
    retain();
    NSObject* keep = objc_retain(target);
    if (action) action(this);
    objc_release(keep);
    // A one-shot timer is finished after its action; if the action has already invalidated it,
    // this call returns at once.
    if (!repeating) invalidate();
    release();
}

void NSTimer::fireFromRunLoop(const NSDate& /*now*/) {
    // Remembered so that a new fire date set by the action can be told apart from the old one and
    // left alone.
    const NSDate scheduled = nextFire;
    fire();
    if (!valid || !repeating || !(nextFire == scheduled)) return;  // invalidated or rescheduled by the action
    // From the scheduled date, skipping dates that have already passed.
    const NSDate now = NSDate::date();
    NSDate next = scheduled.dateByAddingTimeInterval(interval);
    if (next <= now) {
        // With a date of 10, an interval of 2 and now at 15, floor(5 / 2) + 1 = 3, so the next
        // date is 16. At exactly 14 it is also 16: the result lies after now, and missed dates are
        // not made up one by one.
        const double missed = std::floor(now.timeIntervalSinceDate(scheduled) / interval) + 1;
        next = scheduled.dateByAddingTimeInterval(missed * interval);
    }
    nextFire = next;
}

void NSTimer::invalidate() {
    if (!valid) return;
    // Cleared first, so that a release further down which leads back here finds nothing to do.
    valid = false;
    NSObject* oldTarget = target;
    NSObject* oldInfo = info;
    // Both fields are emptied before the objects are released, so dealloc cannot release them a
    // second time.
    target = nullptr;
    info = nullptr;
    retain();  // the run loop's reference may be the last one
    if (runLoop != nullptr) runLoop->removeTimer(this);
    objc_release(oldTarget);
    objc_release(oldInfo);
    release();
}

void NSTimer::dealloc() {
    objc_release(target);
    objc_release(info);
    NSObject::dealloc();
}

NSRunLoop* NSRunLoop::mainRunLoop() {
    // Created once and never released, unlike the loops of other threads.
    static NSRunLoop* main = [] {
        auto* loop = new NSRunLoop();
        loop->isMain = true;
        return loop;
    }();
    return main;
}

NSRunLoop* NSRunLoop::currentRunLoop() {
    if (onMainThread()) return mainRunLoop();
    if (threadRunLoop.loop == nullptr) threadRunLoop.loop = new NSRunLoop();
    return threadRunLoop.loop;
}

void NSRunLoop::addTimer(NSTimer* timer, const NSRunLoopMode& timerMode) {
    if (timer == nullptr || !timer->valid) return;
    if (timer->runLoop != nullptr && timer->runLoop != this) return;  // a timer belongs to one run loop
    // The same timer may be added under several modes; each mode has its own entry and its own
    // reference.
    for (const Entry& e : timers)
        if (e.timer == timer && e.mode == timerMode) return;
    timer->runLoop = this;
    timers.push_back(Entry{objc_retain(timer), timerMode});
}

void NSRunLoop::removeTimer(NSTimer* timer) {
    // References are dropped only after the walk, because a release can run a dealloc that changes
    // the timers list.
    std::vector<NSTimer*> released;
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->timer == timer) {
            released.push_back(it->timer);
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
    // Must precede the releases, since the last of them may free the timer.
    timer->runLoop = nullptr;
    for (NSTimer* t : released) t->release();
}

NSTimer* NSRunLoop::nextDueTimer(const NSRunLoopMode& running, const NSDate& limit) const {
    NSTimer* best = nullptr;
    for (const Entry& e : timers) {
        if (!e.timer->valid || !modeMatches(e.mode, running) || !(e.timer->nextFire <= limit)) continue;
        // The strict comparison lets the timer added first win when two share a fire date. A timer
        // due exactly at the limit still counts.
        if (best == nullptr || e.timer->nextFire < best->nextFire) best = e.timer;
    }
    return best;
}

BOOL NSRunLoop::runMode(const NSRunLoopMode& running, const NSDate& limit) {
    // Without any timer there is nothing to wait for: return at once, as AppKit does.
    if (timers.empty()) return NO;
    // A timer's action may run the loop again in another mode; the copy restores this run's mode
    // at the end.
    const NSRunLoopMode outer = mode;
    mode = running;
    BOOL fired = NO;
    // Chosen afresh each time round, because an action can add, invalidate or reschedule timers.
    while (NSTimer* timer = nextDueTimer(running, limit)) {
        waitUntil(timer->nextFire);
        // Keeps the timer alive through the call and the draining of the pool, even when firing
        // removes it from the loop.
        timer->retain();
        // One pool per firing, so autoreleased objects don't pile up during a long run.
        auto* pool = new NSAutoreleasePool();
        timer->fireFromRunLoop(NSDate::date());
        pool->release();
        timer->release();
        fired = YES;
        // Drawing follows each firing, so changes made by one action show before the next timer is
        // waited for.
        if (isMain) standin::appkit::displayWindowsIfNeeded();
    }
    // Uses up the rest of the time, so the call lasts until the limit even if the last timer fired
    // early; a limit already past returns at once.
    waitUntil(limit);
    mode = outer;
    return fired;
}

void NSRunLoop::runUntilDate(const NSDate& limit) { runMode(NSDefaultRunLoopMode, limit); }

void NSRunLoop::dealloc() {
    while (!timers.empty()) {
        NSTimer* timer = timers.front().timer;
        // Either branch takes out all of this timer's entries, so the loop ends. Invalidating also
        // clears the timer's pointer to this run loop before it goes away.
        if (timer->valid)
            timer->invalidate();
        else
            removeTimer(timer);
    }
    NSObject::dealloc();
}

NSUInteger NSRunLoop::standinTimerCount() const {
    std::vector<const NSTimer*> seen;
    // A timer added under two modes has two entries but counts once.
    for (const Entry& e : timers)
        if (e.timer->valid && std::find(seen.begin(), seen.end(), e.timer) == seen.end())
            seen.push_back(e.timer);
    return seen.size();
}
