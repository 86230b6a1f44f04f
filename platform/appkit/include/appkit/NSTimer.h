// Timers: a target and selector (a member function taking the timer) or a block, fired by the
// run loop they are scheduled on.
//
// A scheduled timer is retained by its run loop; the timer retains its target and user info
// until it is invalidated, so a view that owns a repeating timer must invalidate it (for
// example when it leaves its window) before it can be deallocated. A repeating timer is
// rescheduled from its fire date, not from the time it actually fired; when the run loop was
// late by more than one interval it fires once and skips the missed dates. A non-repeating
// timer invalidates itself after firing. Intervals of 0 or less become 0.1 ms.
#pragma once

#include "appkit/NSRunLoop.h"

#include <functional>
#include <type_traits>

class NSTimer : public NSObject {
public:
    using Block = std::function<void(NSTimer*)>;

    // The selector may be a member of a base class of the target's class.
    template <class T, class U>
    static NSTimer* scheduledTimerWithTimeInterval(NSTimeInterval interval, T* target,
                                                   void (U::*selector)(NSTimer*), NSObject* userInfo,
                                                   BOOL repeats) {
        NSTimer* timer = timerWithTimeInterval(interval, target, selector, userInfo, repeats);
        NSRunLoop::currentRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
        return timer;
    }
    // Returned autoreleased, not scheduled.
    template <class T, class U>
    static NSTimer* timerWithTimeInterval(NSTimeInterval interval, T* target, void (U::*selector)(NSTimer*),
                                          NSObject* userInfo, BOOL repeats) {
        static_assert(std::is_base_of_v<U, T>, "the selector must be a member of the target's class");
        NSObject* base = target;  // the target must be an NSObject
        return make(
            interval, base, [target, selector](NSTimer* t) { (target->*selector)(t); }, userInfo, repeats);
    }
    static NSTimer* scheduledTimerWithTimeInterval(NSTimeInterval interval, BOOL repeats, Block block);
    static NSTimer* timerWithTimeInterval(NSTimeInterval interval, BOOL repeats, Block block);

    // Sends the action now; a non-repeating timer is then invalidated, a repeating one keeps
    // its schedule.
    virtual void fire();
    virtual void invalidate();
    virtual BOOL isValid() const { return valid ? YES : NO; }
    virtual NSDate fireDate() const { return nextFire; }
    virtual void setFireDate(const NSDate& date) { nextFire = date; }
    virtual NSTimeInterval timeInterval() const { return repeating ? interval : 0; }
    virtual NSObject* userInfo() const { return info; }

    void dealloc() override;

private:
    friend class NSRunLoop;
    NSTimer() = default;
    static NSTimer* make(NSTimeInterval interval, NSObject* target, Block action, NSObject* userInfo,
                         BOOL repeats);
    // Fires on behalf of the run loop at time now and reschedules.
    void fireFromRunLoop(const NSDate& now);

    NSTimeInterval interval = 0;
    NSDate nextFire;
    NSObject* target = nullptr;
    NSObject* info = nullptr;
    Block action;
    NSRunLoop* runLoop = nullptr;
    bool repeating = false;
    bool valid = true;
};
