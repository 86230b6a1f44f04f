// The responder chain: every event handler's default passes the event to the next responder
// (a view's superview, the content view's window), so an event a handler passes on by calling
// its base class is seen by the responders above it. At the end of the chain it is dropped.
#pragma once

#include "appkit/NSEvent.h"
#include "appkit/NSObject.h"

class NSResponder : public NSObject {
public:
    // Not retained, as in AppKit.
    virtual NSResponder* nextResponder() const { return next; }
    virtual void setNextResponder(NSResponder* responder) { next = responder; }

    virtual BOOL acceptsFirstResponder() const { return NO; }
    virtual BOOL becomeFirstResponder() { return YES; }
    virtual BOOL resignFirstResponder() { return YES; }

    virtual void mouseDown(NSEvent* event);
    virtual void rightMouseDown(NSEvent* event);
    virtual void otherMouseDown(NSEvent* event);
    virtual void mouseUp(NSEvent* event);
    virtual void rightMouseUp(NSEvent* event);
    virtual void otherMouseUp(NSEvent* event);
    virtual void mouseMoved(NSEvent* event);
    virtual void mouseDragged(NSEvent* event);
    virtual void rightMouseDragged(NSEvent* event);
    virtual void otherMouseDragged(NSEvent* event);
    virtual void mouseEntered(NSEvent* event);
    virtual void mouseExited(NSEvent* event);
    virtual void scrollWheel(NSEvent* event);
    virtual void keyDown(NSEvent* event);
    virtual void keyUp(NSEvent* event);
    virtual void flagsChanged(NSEvent* event);
    virtual void cursorUpdate(NSEvent* event);

private:
    NSResponder* next = nullptr;
};
