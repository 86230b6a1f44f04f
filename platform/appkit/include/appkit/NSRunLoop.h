// Run loops and their modes: each thread has one; the main thread's also redraws windows.
//
// A run loop here runs timers only (events are handed to NSApplication::sendEvent or
// NSWindow::sendEvent directly). Running it until a date fires every timer that falls due up to
// that date in time order, each inside its own autorelease pool, and after each firing on the
// main run loop redraws the windows that need it, as AppKit does at the end of a loop pass.
// With a test clock installed, waiting for the next timer moves the clock to its fire date, so
// one simulated second of run-loop time takes no real time. A run loop without timers returns
// at once (AppKit's does the same without input sources).
#pragma once

#include "appkit/NSDate.h"
#include "appkit/NSObject.h"

class NSTimer;

using NSRunLoopMode = NSString;
extern const NSRunLoopMode NSDefaultRunLoopMode;
extern const NSRunLoopMode NSRunLoopCommonModes;
extern const NSRunLoopMode NSEventTrackingRunLoopMode;
extern const NSRunLoopMode NSModalPanelRunLoopMode;

class NSRunLoop : public NSObject {
public:
    static NSRunLoop* currentRunLoop();
    static NSRunLoop* mainRunLoop();

    // The run loop retains the timer until the timer is invalidated. A timer added in the
    // common modes fires in every mode.
    virtual void addTimer(NSTimer* timer, const NSRunLoopMode& mode);
    virtual void runUntilDate(const NSDate& limit);
    // Fires the timers of the mode that fall due up to the date; YES when any fired (AppKit
    // returns after one input source instead; timers are the only sources here).
    virtual BOOL runMode(const NSRunLoopMode& mode, const NSDate& limit);
    // The mode being run, or an empty string outside runUntilDate/runMode.
    virtual NSRunLoopMode currentMode() const { return mode; }

    // Timers scheduled here and still valid (a stand-in check for tests).
    NSUInteger standinTimerCount() const;

    // A thread's run loop goes with its thread, invalidating the timers still on it.
    void dealloc() override;

private:
    friend class NSTimer;
    NSRunLoop() = default;
    void removeTimer(NSTimer* timer);
    NSTimer* nextDueTimer(const NSRunLoopMode& runMode, const NSDate& limit) const;

    struct Entry {
        NSTimer* timer;
        NSRunLoopMode mode;
    };
    std::vector<Entry> timers;
    NSRunLoopMode mode;
    bool isMain = false;
};
