// The shared application, NSApplicationLoad, and graphics contexts.
#include "appkit/NSApplication.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/NSWindow.h"

#include <algorithm>

// Keeps one application object that routes events to windows by number, and a per-thread stack of
// graphics contexts. An event passed to sendEvent is current while its window handles it, and
// afterwards stays on as the last event, which currentEvent then answers. Saving and restoring
// graphics state must be paired on the same thread, since both the current context and the stack
// are thread-local.
NSApplication* NSApp = nullptr;

namespace {

// This thread's current graphics context (retained) and the ones saved above it.
thread_local NSGraphicsContext* currentGraphics = nullptr;
thread_local std::vector<NSGraphicsContext*> savedGraphics;

}  // namespace

BOOL NSApplicationLoad() {
    ++NSApplication::sharedApplication()->loads;
    return YES;
}

NSApplication* NSApplication::sharedApplication() {
    if (NSApp == nullptr) NSApp = new NSApplication();
    return NSApp;
}

NSEvent* NSApplication::currentEvent() {
    // An event in dispatch wins over the stored one, including one set through
    // standinSetCurrentEvent.
    if (dispatching != nullptr) return dispatching;
    return haveLast ? &last : nullptr;
}

void NSApplication::sendEvent(NSEvent* event) {
    if (event == nullptr) return;
    // A copy, so the answer of currentEvent outlives the caller's record.
    NSEvent local = *event;
    // A window's handler may send another event from inside this call; restoring outer makes the
    // first event current again afterwards.
    NSEvent* outer = dispatching;
    dispatching = &local;
    // An unknown window number reaches no window, yet the event still becomes the last one.
    if (NSWindow* window = windowWithWindowNumber(local.windowNumber())) window->sendEvent(&local);
    dispatching = outer;
    last = local;
    haveLast = true;
}

NSWindow* NSApplication::windowWithWindowNumber(NSInteger windowNumber) const {
    for (NSWindow* w : windowList)
        if (w->windowNumber() == windowNumber) return w;
    return nullptr;
}

void NSApplication::standinSetCurrentEvent(const NSEvent* event) {
    haveLast = event != nullptr;
    if (event != nullptr) last = *event;
}

NSGraphicsContext* NSGraphicsContext::graphicsContextWithCGContext(CGContextRef context, BOOL flipped) {
    auto* g = new NSGraphicsContext();
    g->context = CGContextRetain(context);
    g->flipped = flipped != NO;
    return objc_autorelease(g);
}

NSGraphicsContext* NSGraphicsContext::currentContext() { return currentGraphics; }

void NSGraphicsContext::setCurrentContext(NSGraphicsContext* context) {
    // Retained before the old one is released, so setting the context that is already current
    // cannot free it.
    objc_retain(context);
    objc_release(currentGraphics);
    currentGraphics = context;
}

void NSGraphicsContext::saveGraphicsState() {
    // A null current context is pushed too, which keeps saves and restores paired.
    savedGraphics.push_back(objc_retain(currentGraphics));
    if (currentGraphics != nullptr) CGContextSaveGState(currentGraphics->context);
}

void NSGraphicsContext::restoreGraphicsState() {
    if (savedGraphics.empty()) return;
    NSGraphicsContext* saved = savedGraphics.back();
    savedGraphics.pop_back();
    if (saved != nullptr) CGContextRestoreGState(saved->context);
    setCurrentContext(saved);
    // setCurrentContext took its own reference, so this drops the one the stack held.
    objc_release(saved);
}

void NSGraphicsContext::dealloc() {
    CGContextRelease(context);
    context = nullptr;
    NSObject::dealloc();
}
