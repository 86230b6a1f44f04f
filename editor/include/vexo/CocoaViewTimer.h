// The 1/60 s timer of a Cocoa editor view, scheduled on the current run loop while the view is in
// a window.
#pragma once

#include "appkit/AppKit.h"

namespace vexo {

// Holds its scheduled NSTimer (retained) until stop. The timer holds its target, so a view stops
// it when it leaves its window or is cut off from what it ticks; otherwise it could never go.
// Main thread.
class CocoaViewTimer {
public:
    static constexpr NSTimeInterval kInterval = 1.0 / 60.0;  // 0.016666666666666666 s

    CocoaViewTimer() = default;
    ~CocoaViewTimer() { stop(); }
    CocoaViewTimer(const CocoaViewTimer&) = delete;
    CocoaViewTimer& operator=(const CocoaViewTimer&) = delete;

    // A repeating timer that sends tick to the view; one that runs already stops first.
    template <class View>
    void start(View* view, void (View::*tick)(NSTimer*)) {
        stop();
        // The timer comes autoreleased; a pool of our own keeps that from leaking when the host
        // moves the view without one.
        auto* pool = new NSAutoreleasePool();
        timer_ = objc_retain(NSTimer::scheduledTimerWithTimeInterval(kInterval, view, tick, nullptr, YES));
        pool->release();
    }
    void stop() {
        if (timer_ == nullptr) return;
        NSTimer* timer = timer_;
        timer_ = nullptr;
        timer->invalidate();
        timer->release();
    }
    NSTimer* get() const { return timer_; }

private:
    NSTimer* timer_ = nullptr;
};

}  // namespace vexo
