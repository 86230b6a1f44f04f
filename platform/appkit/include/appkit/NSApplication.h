// The application object: its windows, the key window, event dispatch and the current event;
// NSApplicationLoad for code that runs inside another application (a plug-in in a host).
#pragma once

#include "appkit/NSResponder.h"

class NSWindow;

// Makes sure the shared application exists; YES. Calls are counted for tests.
BOOL NSApplicationLoad();

class NSApplication : public NSResponder {
public:
    static NSApplication* sharedApplication();

    // The event being dispatched by sendEvent, else the last one dispatched; NULL before any.
    virtual NSEvent* currentEvent();
    // Sends the event to its window (by window number) with currentEvent set to it.
    virtual void sendEvent(NSEvent* event);
    virtual NSWindow* keyWindow() const { return key; }
    virtual NSWindow* windowWithWindowNumber(NSInteger windowNumber) const;
    virtual const std::vector<NSWindow*>& windows() const { return windowList; }

    NSUInteger standinLoadCount() const { return loads; }
    // What currentEvent answers from now on (a copy; NULL for none), for tests that simulate
    // the modifier state a host's event loop would leave.
    void standinSetCurrentEvent(const NSEvent* event);

private:
    friend class NSWindow;
    friend BOOL NSApplicationLoad();
    NSApplication() = default;

    std::vector<NSWindow*> windowList;  // not retained; windows remove themselves
    NSWindow* key = nullptr;
    NSEvent* dispatching = nullptr;
    NSEvent last;
    bool haveLast = false;
    NSUInteger loads = 0;
};

// The shared application once it exists (sharedApplication or NSApplicationLoad made it).
extern NSApplication* NSApp;
