// The responder chain's pass-on defaults and the event records' factories.
#include "appkit/NSApplication.h"
#include "appkit/NSResponder.h"

// Each default hands the event up the chain; the end of the chain drops it.
#define VEXO_PASS_ON(handler)                      \
    void NSResponder::handler(NSEvent* event) {    \
        if (next != nullptr) next->handler(event); \
    }
// Supplies the default event handlers, which forward to the next responder, and builds the event
// records that travel along that chain. The factories share one helper for the common fields and
// then add what their kind of event needs. Events carry a window number rather than a pointer, and
// the window is looked up through the shared application when asked for.
VEXO_PASS_ON(mouseDown)
VEXO_PASS_ON(rightMouseDown)
VEXO_PASS_ON(otherMouseDown)
VEXO_PASS_ON(mouseUp)
VEXO_PASS_ON(rightMouseUp)
VEXO_PASS_ON(otherMouseUp)
VEXO_PASS_ON(mouseMoved)
VEXO_PASS_ON(mouseDragged)
VEXO_PASS_ON(rightMouseDragged)
VEXO_PASS_ON(otherMouseDragged)
VEXO_PASS_ON(mouseEntered)
VEXO_PASS_ON(mouseExited)
VEXO_PASS_ON(scrollWheel)
VEXO_PASS_ON(keyDown)
VEXO_PASS_ON(keyUp)
VEXO_PASS_ON(flagsChanged)
VEXO_PASS_ON(cursorUpdate)
#undef VEXO_PASS_ON

NSEvent NSEvent::withCommonFields(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                  NSTimeInterval timestamp, NSInteger windowNumber) {
    // Fields not set here keep the defaults of a fresh record, so a factory has to fill in only
    // what its event type adds.
    NSEvent e;
    e.eventType = type;
    e.location = location;
    e.flags = flags;
    e.time = timestamp;
    e.window_ = windowNumber;
    return e;
}

NSEvent NSEvent::mouseEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                    NSTimeInterval timestamp, NSInteger windowNumber, void* /*context*/,
                                    NSInteger eventNumber, NSInteger clickCount, float pressure) {
    NSEvent e = withCommonFields(type, location, flags, timestamp, windowNumber);
    e.number = eventNumber;
    e.clicks = clickCount;
    e.press = pressure;
    // The button follows from the type alone: 1 for right, 2 for other, 0 for the rest. Callers
    // that need a higher button number must overwrite it afterwards.
    switch (type) {
        case NSEventTypeRightMouseDown:
        case NSEventTypeRightMouseUp:
        case NSEventTypeRightMouseDragged: e.button = 1; break;
        case NSEventTypeOtherMouseDown:
        case NSEventTypeOtherMouseUp:
        case NSEventTypeOtherMouseDragged: e.button = 2; break;
        default: e.button = 0; break;
    }
    return e;
}

NSEvent NSEvent::keyEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                  NSTimeInterval timestamp, NSInteger windowNumber, void* /*context*/,
                                  const NSString& characters, const NSString& charactersIgnoringModifiers,
                                  BOOL isARepeat, unsigned short keyCode) {
    NSEvent e = withCommonFields(type, location, flags, timestamp, windowNumber);
    // A flags-changed event has a key code but no characters.
    if (type != NSEventTypeFlagsChanged) {
        e.chars = characters;
        e.bareChars = charactersIgnoringModifiers;
        e.repeat = isARepeat;
    }
    // Set outside the condition because a modifier key change is identified by its key code.
    e.code = keyCode;
    return e;
}

NSWindow* NSEvent::window() const {
    // Number 0 stands for no window. The search runs on every call, so the answer is null once the
    // application's list no longer holds that window.
    return NSApp != nullptr && window_ != 0 ? NSApp->windowWithWindowNumber(window_) : nullptr;
}

namespace standin {

NSEvent scrollWheelEvent(NSPoint location, NSInteger windowNumber, CGFloat deltaX, CGFloat deltaY,
                         NSEventModifierFlags flags, BOOL precise) {
    // The timestamp is a fixed 0, so code under test can't order these events by time.
    NSEvent e = NSEvent::withCommonFields(NSEventTypeScrollWheel, location, flags, 0, windowNumber);
    e.dx = deltaX;
    e.dy = deltaY;
    e.precise = precise != NO;
    return e;
}

NSEvent otherMouseEvent(NSEventType type, NSPoint location, NSInteger windowNumber, NSInteger buttonNumber,
                        NSEventModifierFlags flags) {
    // Built as a single click at full pressure, with event number 0.
    NSEvent e = NSEvent::mouseEventWithType(type, location, flags, 0, windowNumber, nullptr, 0, 1, 1.0f);
    // Must come after the factory call, which chose the button from the type: with an other-mouse
    // type and buttonNumber 4, it is 2 until this line makes it 4.
    e.button = buttonNumber;
    return e;
}

}  // namespace standin
