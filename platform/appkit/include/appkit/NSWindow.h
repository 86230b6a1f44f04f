// Windows: the content view, key state and first responder, event dispatch to views, and
// display: every visible view draws through drawRect: into a Core Graphics bitmap context over
// the window's B G R A canvas (premultiplied, kCGImageAlphaPremultipliedFirst |
// kCGBitmapByteOrder32Little, rows of width x 4 rounded up to 64 bytes, top row first, at a
// backing scale of 1).
//
// Display fills the canvas with the window background (opaque 0xECECEC), then draws the view
// tree parents first, each clipped to its visible part, with a CTM that maps the view's own
// coordinates (flipped or not) onto the canvas, and the view's NSGraphicsContext current.
//
// Event dispatch (sendEvent): presses go to the view under the mouse (after making the window
// key; a click into an inactive window reaches the view only when it accepts the first mouse;
// a view that accepts first responder becomes it), drags and releases to the view that got the
// press, wheel events to the view under the mouse, key and modifier events to the first
// responder, mouse-moved events to the owners of active tracking areas under the mouse (else,
// when the window accepts mouse-moved events, to the first responder).
#pragma once

#include "appkit/NSResponder.h"
#include "coregraphics/CGContext.h"

class NSView;

using NSWindowStyleMask = NSUInteger;
enum : NSWindowStyleMask {
    NSWindowStyleMaskBorderless = 0,
    NSWindowStyleMaskTitled = 1,
    NSWindowStyleMaskClosable = 2,
    NSWindowStyleMaskMiniaturizable = 4,
    NSWindowStyleMaskResizable = 8,
};

enum NSBackingStoreType : NSUInteger {
    NSBackingStoreRetained = 0,
    NSBackingStoreNonretained = 1,
    NSBackingStoreBuffered = 2,
};

class NSWindow : public NSResponder {
public:
    NSWindow();
    // The content view is a plain NSView filling the content rectangle.
    virtual NSWindow* initWithContentRect(NSRect contentRect, NSWindowStyleMask style,
                                          NSBackingStoreType backing, BOOL defer);
    void dealloc() override;

    virtual NSView* contentView() const { return content; }
    virtual void setContentView(NSView* view);
    virtual NSRect frame() const { return contentFrame; }
    virtual NSInteger windowNumber() const { return number; }
    virtual CGFloat backingScaleFactor() const { return 1.0; }

    virtual void makeKeyAndOrderFront(NSObject* sender);
    virtual void orderOut(NSObject* sender);
    virtual BOOL isKeyWindow() const;
    virtual BOOL isVisible() const { return visible ? YES : NO; }
    // Resigns the current first responder (refused: NO), then asks the new one to become it;
    // NULL, or a responder that refuses, leaves the window itself first responder.
    virtual BOOL makeFirstResponder(NSResponder* responder);
    virtual NSResponder* firstResponder() const { return first; }
    virtual void setAcceptsMouseMovedEvents(BOOL flag) { mouseMoved = flag != NO; }
    virtual BOOL acceptsMouseMovedEvents() const { return mouseMoved ? YES : NO; }

    virtual void display();
    // Displays when a view has asked for it (setNeedsDisplay:).
    virtual void displayIfNeeded();
    virtual BOOL viewsNeedDisplay() const { return needsDisplay ? YES : NO; }
    virtual void setViewsNeedDisplay(BOOL flag) { needsDisplay = flag != NO; }

    virtual void sendEvent(NSEvent* event);

    // Orders the window out and, when it is released when closed (the default), releases it.
    virtual void close();
    virtual void setReleasedWhenClosed(BOOL flag) { releasedWhenClosed = flag != NO; }
    virtual BOOL isReleasedWhenClosed() const { return releasedWhenClosed ? YES : NO; }

    // The bitmap context over the canvas (stand-in access for the tests' pixel checks).
    CGContextRef standinCanvas() const { return canvas; }
    NSUInteger standinDisplayCount() const { return displays; }

private:
    friend class NSView;
    // A subtree leaves this window: forget any pointer into it.
    void forgetSubtree(NSView* root);
    void drawView(NSView* view, CGRect parentClip);
    void deliver(NSResponder* responder, void (NSResponder::*handler)(NSEvent*), NSEvent* event);
    void deliverMouseMoved(NSEvent* event);

    NSView* content = nullptr;
    NSResponder* first = nullptr;
    NSView* mouseDownView = nullptr;  // retained during a press
    CGContextRef canvas = nullptr;
    NSRect contentFrame{};
    NSInteger number = 0;
    NSUInteger displays = 0;
    bool visible = false;
    bool mouseMoved = false;
    bool needsDisplay = false;
    bool releasedWhenClosed = true;
};
