// NSEvent as a value record: what a mouse, key, modifier or wheel event carries, with AppKit's
// type numbers, modifier bits and function-key characters.
//
// Accessors that do not apply to the event's type answer 0 or an empty string (AppKit raises
// for some of them).
#pragma once

#include "appkit/NSString.h"

class NSWindow;

enum NSEventType : NSUInteger {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeRightMouseDragged = 7,
    NSEventTypeMouseEntered = 8,
    NSEventTypeMouseExited = 9,
    NSEventTypeKeyDown = 10,
    NSEventTypeKeyUp = 11,
    NSEventTypeFlagsChanged = 12,
    NSEventTypeAppKitDefined = 13,
    NSEventTypeSystemDefined = 14,
    NSEventTypeApplicationDefined = 15,
    NSEventTypePeriodic = 16,
    NSEventTypeCursorUpdate = 17,
    NSEventTypeScrollWheel = 22,
    NSEventTypeOtherMouseDown = 25,
    NSEventTypeOtherMouseUp = 26,
    NSEventTypeOtherMouseDragged = 27,
};

using NSEventModifierFlags = NSUInteger;
enum : NSEventModifierFlags {
    NSEventModifierFlagCapsLock = 1ul << 16,
    NSEventModifierFlagShift = 1ul << 17,
    NSEventModifierFlagControl = 1ul << 18,
    NSEventModifierFlagOption = 1ul << 19,
    NSEventModifierFlagCommand = 1ul << 20,
    NSEventModifierFlagNumericPad = 1ul << 21,
    NSEventModifierFlagHelp = 1ul << 22,
    NSEventModifierFlagFunction = 1ul << 23,
    NSEventModifierFlagDeviceIndependentFlagsMask = 0xFFFF0000ul,
};

// The characters AppKit reports for keys without a printable character.
enum : unichar {
    NSUpArrowFunctionKey = 0xF700,
    NSDownArrowFunctionKey = 0xF701,
    NSLeftArrowFunctionKey = 0xF702,
    NSRightArrowFunctionKey = 0xF703,
    NSF1FunctionKey = 0xF704,  // F2 to F35 follow one apart
    NSF13FunctionKey = 0xF710,
    NSF24FunctionKey = 0xF71B,
    NSF35FunctionKey = 0xF726,
    NSInsertFunctionKey = 0xF727,
    NSDeleteFunctionKey = 0xF728,
    NSHomeFunctionKey = 0xF729,
    NSBeginFunctionKey = 0xF72A,
    NSEndFunctionKey = 0xF72B,
    NSPageUpFunctionKey = 0xF72C,
    NSPageDownFunctionKey = 0xF72D,
    NSPrintScreenFunctionKey = 0xF72E,
    NSScrollLockFunctionKey = 0xF72F,
    NSPauseFunctionKey = 0xF730,
    NSSysReqFunctionKey = 0xF731,
    NSBreakFunctionKey = 0xF732,
    NSResetFunctionKey = 0xF733,
    NSStopFunctionKey = 0xF734,
    NSMenuFunctionKey = 0xF735,
    NSUserFunctionKey = 0xF736,
    NSSystemFunctionKey = 0xF737,
    NSPrintFunctionKey = 0xF738,
    NSClearLineFunctionKey = 0xF739,
    NSClearDisplayFunctionKey = 0xF73A,
    NSInsertLineFunctionKey = 0xF73B,
    NSDeleteLineFunctionKey = 0xF73C,
    NSInsertCharFunctionKey = 0xF73D,
    NSDeleteCharFunctionKey = 0xF73E,
    NSPrevFunctionKey = 0xF73F,
    NSNextFunctionKey = 0xF740,
    NSSelectFunctionKey = 0xF741,
    NSExecuteFunctionKey = 0xF742,
    NSUndoFunctionKey = 0xF743,
    NSRedoFunctionKey = 0xF744,
    NSFindFunctionKey = 0xF745,
    NSHelpFunctionKey = 0xF746,
    NSModeSwitchFunctionKey = 0xF747,
};

class NSEvent;

// Events AppKit has no public factory for (the host side of a test builds them here).
namespace standin {
// A wheel event's deltas are in lines; precise (trackpad) events report them as pixels through
// the scrollingDelta accessors.
NSEvent scrollWheelEvent(NSPoint location, NSInteger windowNumber, CGFloat deltaX, CGFloat deltaY,
                         NSEventModifierFlags flags, BOOL precise);
// A mouse event of another button than left and right (buttonNumber 2 and above).
NSEvent otherMouseEvent(NSEventType type, NSPoint location, NSInteger windowNumber, NSInteger buttonNumber,
                        NSEventModifierFlags flags);
}  // namespace standin

class NSEvent {
public:
    NSEvent() = default;

    // Mouse events (down, up, moved, dragged, entered, exited) at a location in the window's
    // base coordinates (origin at the bottom left of the content area, y up).
    static NSEvent mouseEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                      NSTimeInterval timestamp, NSInteger windowNumber, void* context,
                                      NSInteger eventNumber, NSInteger clickCount, float pressure);
    // Key down, key up and flags-changed events.
    static NSEvent keyEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                    NSTimeInterval timestamp, NSInteger windowNumber, void* context,
                                    const NSString& characters, const NSString& charactersIgnoringModifiers,
                                    BOOL isARepeat, unsigned short keyCode);

    NSEventType type() const { return eventType; }
    NSPoint locationInWindow() const { return location; }
    NSEventModifierFlags modifierFlags() const { return flags; }
    NSTimeInterval timestamp() const { return time; }
    NSInteger windowNumber() const { return window_; }
    // The window with the event's window number, or NULL.
    NSWindow* window() const;
    NSInteger eventNumber() const { return number; }
    NSInteger clickCount() const { return clicks; }
    // 0 left, 1 right, 2 and above other buttons.
    NSInteger buttonNumber() const { return button; }
    float pressure() const { return press; }
    const NSString& characters() const { return chars; }
    const NSString& charactersIgnoringModifiers() const { return bareChars; }
    BOOL isARepeat() const { return repeat; }
    unsigned short keyCode() const { return code; }
    CGFloat deltaX() const { return dx; }
    CGFloat deltaY() const { return dy; }
    CGFloat deltaZ() const { return dz; }
    CGFloat scrollingDeltaX() const { return precise ? dx * 10 : dx; }
    CGFloat scrollingDeltaY() const { return precise ? dy * 10 : dy; }
    BOOL hasPreciseScrollingDeltas() const { return precise ? YES : NO; }

private:
    static NSEvent withCommonFields(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                    NSTimeInterval timestamp, NSInteger windowNumber);
    friend NSEvent standin::scrollWheelEvent(NSPoint, NSInteger, CGFloat, CGFloat, NSEventModifierFlags,
                                             BOOL);
    friend NSEvent standin::otherMouseEvent(NSEventType, NSPoint, NSInteger, NSInteger, NSEventModifierFlags);

    NSEventType eventType = NSEventTypeAppKitDefined;
    NSPoint location{0, 0};
    NSEventModifierFlags flags = 0;
    NSTimeInterval time = 0;
    NSInteger window_ = 0;
    NSInteger number = 0;
    NSInteger clicks = 0;
    NSInteger button = 0;
    float press = 0;
    NSString chars;
    NSString bareChars;
    BOOL repeat = NO;
    unsigned short code = 0;
    CGFloat dx = 0, dy = 0, dz = 0;
    bool precise = false;
};
