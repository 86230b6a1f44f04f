// Views: the hierarchy (subviews retained, the window propagated to the whole subtree with the
// will/did-move notifications), frame and bounds with flipped coordinates, conversion to and
// from the window, hit testing, the needs-display flag and drawRect:, tracking areas.
//
// Coordinates: a view's frame is in its superview's coordinates (the window's base coordinates,
// origin bottom left and y up, for the content view); a flipped view's own coordinates have
// their origin at the top left with y down. Bounds always have the frame's size (bounds
// scaling is not modelled); the bounds origin may be moved.
#pragma once

#include "appkit/NSResponder.h"

class NSTrackingArea;
class NSWindow;

class NSView : public NSResponder {
public:
    // Every view is in the registry of live views (appkit/LiveViews.h) from construction until
    // it is freed.
    NSView();
    virtual NSView* initWithFrame(NSRect frame);
    void dealloc() override;

    // Retains the view, first taking it out of its old superview. Adding a view to itself or
    // to one of its own subviews is refused (AppKit raises).
    virtual void addSubview(NSView* view);
    // Leaves the window (the first responder and the window's mouse tracking forget the
    // subtree), leaves the superview and releases the view, which may deallocate it.
    virtual void removeFromSuperview();
    virtual NSView* superview() const { return parent; }
    virtual const std::vector<NSView*>& subviews() const { return children; }
    virtual NSWindow* window() const { return owningWindow; }
    virtual BOOL isDescendantOf(const NSView* view) const;

    // Sent to every view of a subtree that changes window, before and after the change.
    virtual void viewWillMoveToWindow(NSWindow* newWindow);
    virtual void viewDidMoveToWindow();
    virtual void viewWillMoveToSuperview(NSView* newSuperview);
    virtual void viewDidMoveToSuperview();

    virtual NSRect frame() const { return frameRect; }
    virtual NSRect bounds() const { return NSRect{boundsOrigin, frameRect.size}; }
    virtual void setFrame(NSRect frame);
    virtual void setFrameSize(NSSize size);
    virtual void setFrameOrigin(NSPoint origin);
    virtual void setBoundsOrigin(NSPoint origin);
    virtual BOOL isFlipped() const { return NO; }
    virtual BOOL isOpaque() const { return NO; }
    // The bounds clipped by every superview.
    virtual NSRect visibleRect() const;

    // view NULL means the window's base coordinate system.
    virtual NSPoint convertPointFromView(NSPoint point, const NSView* view) const;
    virtual NSPoint convertPointToView(NSPoint point, const NSView* view) const;
    virtual NSRect convertRectFromView(NSRect rect, const NSView* view) const;
    virtual NSRect convertRectToView(NSRect rect, const NSView* view) const;
    // The deepest visible view under a point given in the superview's coordinates, or NULL.
    virtual NSView* hitTest(NSPoint point);

    // YES also tells the window that it has something to redraw.
    virtual void setNeedsDisplay(BOOL flag);
    virtual BOOL needsDisplay() const { return dirty ? YES : NO; }
    // Called by the window's display with the current NSGraphicsContext set up for this view.
    virtual void drawRect(NSRect dirtyRect);
    virtual void setHidden(BOOL flag);
    virtual BOOL isHidden() const { return hidden ? YES : NO; }
    virtual void setPostsFrameChangedNotifications(BOOL flag) { postsFrameChanges = flag != NO; }
    virtual BOOL postsFrameChangedNotifications() const { return postsFrameChanges ? YES : NO; }

    virtual BOOL acceptsFirstMouse(NSEvent* event);
    virtual BOOL mouseDownCanMoveWindow() const { return isOpaque() ? NO : YES; }

    // Areas are retained until removed or until the view deallocates.
    virtual void addTrackingArea(NSTrackingArea* area);
    virtual void removeTrackingArea(NSTrackingArea* area);
    virtual const std::vector<NSTrackingArea*>& trackingAreas() const { return areas; }

protected:
    ~NSView() override;

private:
    friend class NSWindow;
    // Window changes of a whole subtree, with the notifications.
    void moveSubtreeToWindow(NSWindow* newWindow);
    void setSubtreeWindow(NSWindow* newWindow);
    void notifySubtreeWillMove(NSWindow* newWindow);
    void notifySubtreeDidMove();
    void frameChanged();
    // One step between this view's coordinates and its superview's (the window's for a root).
    NSPoint toSuperview(NSPoint point) const;
    NSPoint fromSuperview(NSPoint point) const;
    BOOL superviewIsFlipped() const;
    NSPoint toWindow(NSPoint point) const;
    NSPoint fromWindow(NSPoint point) const;

    NSRect frameRect{};
    NSPoint boundsOrigin{0, 0};
    NSView* parent = nullptr;
    NSWindow* owningWindow = nullptr;
    std::vector<NSView*> children;
    std::vector<NSTrackingArea*> areas;
    bool dirty = false;
    bool hidden = false;
    bool postsFrameChanges = false;
};
