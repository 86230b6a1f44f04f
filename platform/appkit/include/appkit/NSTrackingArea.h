// Tracking areas: regions of a view whose owner receives mouse-moved (and, in AppKit, entered
// and exited) events. The stand-in's windows deliver the mouse-moved events; entered, exited and
// cursor-update events are not generated.
#pragma once

#include "appkit/NSObject.h"

using NSTrackingAreaOptions = NSUInteger;
enum : NSTrackingAreaOptions {
    NSTrackingMouseEnteredAndExited = 0x01,
    NSTrackingMouseMoved = 0x02,
    NSTrackingCursorUpdate = 0x04,
    NSTrackingActiveWhenFirstResponder = 0x10,
    NSTrackingActiveInKeyWindow = 0x20,
    NSTrackingActiveInActiveApp = 0x40,
    NSTrackingActiveAlways = 0x80,
    NSTrackingAssumeInside = 0x100,
    NSTrackingInVisibleRect = 0x200,
    NSTrackingEnabledDuringMouseDrag = 0x400,
};

class NSTrackingArea : public NSObject {
public:
    // The owner is not retained (it usually owns the view that holds the area). userInfo is
    // retained.
    virtual NSTrackingArea* initWithRect(NSRect rect, NSTrackingAreaOptions options, NSObject* owner,
                                         NSObject* userInfo);
    virtual NSRect rect() const { return area; }
    virtual NSTrackingAreaOptions options() const { return opts; }
    virtual NSObject* owner() const { return ownerObject; }
    virtual NSObject* userInfo() const { return info; }
    void dealloc() override;

private:
    NSRect area{};
    NSTrackingAreaOptions opts = 0;
    NSObject* ownerObject = nullptr;
    NSObject* info = nullptr;
};
