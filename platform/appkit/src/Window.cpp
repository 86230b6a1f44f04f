// NSWindow: content view, key state, first responder, event dispatch and display onto the
// window's canvas.
#include "Internal.h"
#include "appkit/NSApplication.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/NSTrackingArea.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "appkit/Standin.h"
#include "coregraphics/CGBitmapContext.h"

#include <algorithm>
#include <cmath>

namespace {

// Puts each pixel in memory as B, G, R, A with colour premultiplied by alpha. canvasPixel reads
// bytes in that order, so both must change together.
constexpr CGBitmapInfo kCanvasInfo = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;

// Rounds a window dimension to whole pixels, so 100.5 gives 101. Anything below 1, from 1e5 up, or
// NaN, which fails both comparisons, gives 0, meaning no canvas.
std::size_t canvasDimension(CGFloat v) {
    return v >= 1 && v < 1e5 ? static_cast<std::size_t>(std::lround(v)) : 0;
}

// The activity options are tested in turn and one match is enough. The first two pass without
// asking about the application's state; an area with none of the four is inactive.
bool trackingAreaActive(const NSTrackingArea* area, const NSWindow* window, const NSView* view) {
    const NSTrackingAreaOptions o = area->options();
    if ((o & (NSTrackingActiveAlways | NSTrackingActiveInActiveApp)) != 0) return true;
    if ((o & NSTrackingActiveInKeyWindow) != 0 && window->isKeyWindow()) return true;
    return (o & NSTrackingActiveWhenFirstResponder) != 0 && window->firstResponder() == view;
}

// Every view of a subtree, parents first.
void collectViews(NSView* view, std::vector<NSView*>& out) {
    out.push_back(view);
    for (NSView* child : view->subviews()) collectViews(child, out);
}

}  // namespace

NSWindow::NSWindow() = default;

// Sets up the window's number, canvas and default content view. The window joins the application's
// list without a retain, so dealloc has to take it out again.
NSWindow* NSWindow::initWithContentRect(NSRect contentRect, NSWindowStyleMask, NSBackingStoreType, BOOL) {
    NSApplication* app = NSApplication::sharedApplication();
    static NSInteger nextNumber = 1;
    number = nextNumber++;
    contentFrame = contentRect;
    app->windowList.push_back(this);
    // The window is its own first responder until a view takes over, so key events have a target
    // from the start.
    first = this;
    const std::size_t w = canvasDimension(contentRect.size.width),
                      h = canvasDimension(contentRect.size.height);
    if (w > 0 && h > 0) {
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        // Rounds the row size up to a multiple of 64 bytes: 100 pixels need 400 bytes and get 448,
        // while 16 pixels need exactly 64 and stay there.
        const std::size_t stride = (w * 4 + 63) & ~std::size_t{63};
        canvas = CGBitmapContextCreate(nullptr, w, h, 8, stride, rgb, kCanvasInfo);
        CGColorSpaceRelease(rgb);
    }
    auto* view = new NSView();
    view->initWithFrame(NSMakeRect(0, 0, contentRect.size.width, contentRect.size.height));
    setContentView(view);
    // setContentView took its own reference; this drops the one from creation.
    view->release();
    return this;
}

// The content goes first, while the window is still listed and has its canvas, because detaching
// it runs view callbacks. It also resets a first responder or pressed view inside that content.
void NSWindow::dealloc() {
    setContentView(nullptr);
    NSApplication* app = NSApplication::sharedApplication();
    app->windowList.erase(std::remove(app->windowList.begin(), app->windowList.end(), this),
                          app->windowList.end());
    if (app->key == this) app->key = nullptr;
    objc_release(mouseDownView);
    mouseDownView = nullptr;
    CGContextRelease(canvas);
    NSResponder::dealloc();
}

// Replaces the content view and takes a reference to the new one. Passing the current view changes
// nothing, and null leaves the window empty.
void NSWindow::setContentView(NSView* view) {
    if (view == content) return;
    NSView* old = content;
    if (view != nullptr) {
        // Retained first, because leaving a superview drops that superview's reference.
        view->retain();
        view->removeFromSuperview();
    }
    // Cleared before the old view's callbacks run, so an event or display started from one of them
    // does not reach the outgoing view.
    content = nullptr;
    if (old != nullptr) {
        old->moveSubtreeToWindow(nullptr);
        old->setNextResponder(nullptr);
        old->release();
    }
    content = view;
    if (view != nullptr) {
        // Sized before joining the window, so viewDidMoveToWindow already sees the final frame.
        // The view has no window to notify at this point, which is why needsDisplay is set
        // directly below.
        view->setFrame(NSMakeRect(0, 0, contentFrame.size.width, contentFrame.size.height));
        view->setNextResponder(this);
        view->moveSubtreeToWindow(this);
    }
    needsDisplay = true;
}

// The application holds a single key pointer, so this also takes key state away from whichever
// window had it.
void NSWindow::makeKeyAndOrderFront(NSObject*) {
    visible = true;
    NSApplication::sharedApplication()->key = this;
}

// Hiding the key window leaves the application without one; no other window is promoted.
void NSWindow::orderOut(NSObject*) {
    visible = false;
    NSApplication* app = NSApplication::sharedApplication();
    if (app->key == this) app->key = nullptr;
}

BOOL NSWindow::isKeyWindow() const { return NSApp != nullptr && NSApp->keyWindow() == this ? YES : NO; }

// Returns NO when the current responder refuses to resign, and then nothing changes. If the new
// one declines, the window itself becomes first responder and the result is still YES.
BOOL NSWindow::makeFirstResponder(NSResponder* responder) {
    if (responder == first) return YES;
    if (first != nullptr && first != this && !first->resignFirstResponder()) return NO;
    // Set before the new responder is asked, so the window holds the role during that call and
    // after a refusal.
    first = this;
    if (responder != nullptr && responder != this && responder->becomeFirstResponder()) first = responder;
    return YES;
}

// Drops the window's pointers into a departing subtree. It needs the parent links inside that
// subtree intact, and it sends no resignFirstResponder.
void NSWindow::forgetSubtree(NSView* root) {
    if (auto* view = dynamic_cast<NSView*>(first); view != nullptr && view->isDescendantOf(root))
        first = this;
    if (mouseDownView != nullptr && mouseDownView->isDescendantOf(root)) {
        NSView* v = mouseDownView;
        // Cleared before the release, so code run by the view's deallocation finds no stale
        // pointer here.
        mouseDownView = nullptr;
        v->release();
    }
}

// Redraws the whole window, background first. The autorelease pool bounds the life of temporary
// objects made while drawing.
void NSWindow::display() {
    if (canvas == nullptr) return;
    auto* pool = new NSAutoreleasePool();
    // Cleared before drawing, so a redraw requested from a drawRect survives for the next
    // displayIfNeeded.
    needsDisplay = false;
    const CGFloat w = static_cast<CGFloat>(CGBitmapContextGetWidth(canvas));
    const CGFloat h = static_cast<CGFloat>(CGBitmapContextGetHeight(canvas));
    CGContextSaveGState(canvas);
    // Copy mode overwrites the previous frame instead of blending with it; the saved state brings
    // the old mode back before views draw.
    CGContextSetBlendMode(canvas, kCGBlendModeCopy);
    CGContextSetRGBFillColor(canvas, 0xEC / 255.0, 0xEC / 255.0, 0xEC / 255.0, 1.0);
    CGContextFillRect(canvas, CGRectMake(0, 0, w, h));
    CGContextRestoreGState(canvas);
    if (content != nullptr) {
        content->retain();
        drawView(content, CGRectMake(0, 0, w, h));
        content->release();
    }
    ++displays;
    pool->release();
}

// Draws a view and then its subviews, later ones on top. parentClip is in window coordinates, and
// a view whose clip is empty is skipped with its whole subtree.
void NSWindow::drawView(NSView* view, CGRect parentClip) {
    if (view->isHidden()) return;
    // The canvas's device space is the window's base coordinate space.
    const NSRect inWindow = view->convertRectToView(view->bounds(), nullptr);
    const CGRect clip = CGRectIntersection(parentClip, inWindow);
    if (CGRectIsNull(clip) || CGRectIsEmpty(clip)) return;
    const NSRect b = view->bounds();
    CGContextSaveGState(canvas);
    CGContextClipToRect(canvas, clip);
    // For a flipped view the origin moves to the top edge and y is mirrored. In a view 50 high at
    // the window's origin, local y 10 lands at 50 - 10 = 40.
    if (view->isFlipped()) {
        CGContextTranslateCTM(canvas, inWindow.origin.x, inWindow.origin.y + inWindow.size.height);
        CGContextScaleCTM(canvas, 1, -1);
    } else {
        CGContextTranslateCTM(canvas, inWindow.origin.x, inWindow.origin.y);
    }
    // Comes after the flip because it is in the view's own units. It puts the bounds origin on the
    // corner of the view's rectangle.
    CGContextTranslateCTM(canvas, -b.origin.x, -b.origin.y);
    // Retained so that it outlives its replacement as current context and can be put back after
    // drawRect.
    NSGraphicsContext* previous = objc_retain(NSGraphicsContext::currentContext());
    NSGraphicsContext::setCurrentContext(
        NSGraphicsContext::graphicsContextWithCGContext(canvas, view->isFlipped()));
    // Cleared before drawRect, so a view that marks itself dirty while drawing stays marked.
    view->setNeedsDisplay(NO);
    view->retain();
    view->drawRect(b);
    NSGraphicsContext::setCurrentContext(previous);
    objc_release(previous);
    // Undone before the subviews, which compute their placement from window space; this view's
    // limits reach them through the clip argument.
    CGContextRestoreGState(canvas);
    // A subview removed by a drawRect is not drawn; the snapshot keeps the rest alive.
    std::vector<NSView*> children(view->subviews());
    for (NSView* child : children) child->retain();
    for (NSView* child : children)
        if (child->superview() == view) drawView(child, clip);
    for (NSView* child : children) child->release();
    view->release();
}

void NSWindow::displayIfNeeded() {
    if (needsDisplay) display();
}

// Holds the responder during the call, since a handler may remove and release its own view. A null
// responder drops the event.
void NSWindow::deliver(NSResponder* responder, void (NSResponder::*handler)(NSEvent*), NSEvent* event) {
    if (responder == nullptr) return;
    responder->retain();
    (responder->*handler)(event);
    responder->release();
}

// Offers the event to every matching tracking area, so several owners can receive one move. The
// views are retained for the loop because handlers may change the hierarchy.
void NSWindow::deliverMouseMoved(NSEvent* event) {
    bool delivered = false;
    if (content != nullptr) {
        std::vector<NSView*> views;
        collectViews(content, views);
        for (NSView* v : views) v->retain();
        for (NSView* v : views) {
            // An earlier handler may have taken this view out of the window.
            if (v->window() != this) continue;
            const NSPoint local = v->convertPointFromView(event->locationInWindow(), nullptr);
            for (NSTrackingArea* area : std::vector<NSTrackingArea*>(v->trackingAreas())) {
                if ((area->options() & NSTrackingMouseMoved) == 0 || !trackingAreaActive(area, this, v))
                    continue;
                // With NSTrackingInVisibleRect the stored rectangle is ignored and the current
                // visible one is computed for each event.
                const NSRect r =
                    (area->options() & NSTrackingInVisibleRect) != 0 ? v->visibleRect() : area->rect();
                if (!NSMouseInRect(local, r, v->isFlipped())) continue;
                if (auto* owner = dynamic_cast<NSResponder*>(area->owner())) {
                    deliver(owner, &NSResponder::mouseMoved, event);
                    delivered = true;
                }
            }
        }
        for (NSView* v : views) v->release();
    }
    // The first responder is a fallback, used when no tracking area took the event and the
    // window's mouseMoved flag is set.
    if (!delivered && mouseMoved) deliver(first, &NSResponder::mouseMoved, event);
}

// Routes an event by type: presses and scrolls by hit test, drags and releases to the pressed
// view, keys to the first responder. The retain lets a handler close the window without freeing it
// midway.
void NSWindow::sendEvent(NSEvent* event) {
    if (event == nullptr) return;
    retain();
    const NSPoint location = event->locationInWindow();
    auto hit = [&]() -> NSView* { return content != nullptr ? content->hitTest(location) : nullptr; };
    switch (event->type()) {
        case NSEventTypeLeftMouseDown:
        case NSEventTypeRightMouseDown:
        case NSEventTypeOtherMouseDown: {
            NSView* view = hit();
            if (view == nullptr) break;
            if (!isKeyWindow()) {
                makeKeyAndOrderFront(nullptr);
                if (!view->acceptsFirstMouse(event)) break;  // the click only activated the window
            }
            // Focus moves before the press is delivered. The result is not checked, so the view
            // gets its mouse-down even if the old responder refuses to resign.
            if (view != first && view->acceptsFirstResponder()) makeFirstResponder(view);
            // One retained press target serves all buttons; a second press replaces it.
            objc_release(mouseDownView);
            mouseDownView = objc_retain(view);
            auto handler = event->type() == NSEventTypeLeftMouseDown    ? &NSResponder::mouseDown
                           : event->type() == NSEventTypeRightMouseDown ? &NSResponder::rightMouseDown
                                                                        : &NSResponder::otherMouseDown;
            deliver(view, handler, event);
            break;
        }
        case NSEventTypeLeftMouseDragged:
        case NSEventTypeRightMouseDragged:
        case NSEventTypeOtherMouseDragged: {
            // The pressed view keeps receiving drags after the pointer leaves its bounds.
            NSView* view = mouseDownView != nullptr ? mouseDownView : hit();
            auto handler = event->type() == NSEventTypeLeftMouseDragged    ? &NSResponder::mouseDragged
                           : event->type() == NSEventTypeRightMouseDragged ? &NSResponder::rightMouseDragged
                                                                           : &NSResponder::otherMouseDragged;
            deliver(view, handler, event);
            break;
        }
        case NSEventTypeLeftMouseUp:
        case NSEventTypeRightMouseUp:
        case NSEventTypeOtherMouseUp: {
            // The local variable takes over the member's reference. The hit-test fallback is
            // retained to match, so the single release after delivery balances both paths.
            NSView* view = mouseDownView;
            mouseDownView = nullptr;  // the press ends whatever the handler does
            if (view == nullptr) view = objc_retain(hit());
            auto handler = event->type() == NSEventTypeLeftMouseUp    ? &NSResponder::mouseUp
                           : event->type() == NSEventTypeRightMouseUp ? &NSResponder::rightMouseUp
                                                                      : &NSResponder::otherMouseUp;
            deliver(view, handler, event);
            objc_release(view);
            break;
        }
        case NSEventTypeMouseMoved: deliverMouseMoved(event); break;
        case NSEventTypeScrollWheel: deliver(hit(), &NSResponder::scrollWheel, event); break;
        case NSEventTypeKeyDown: deliver(first, &NSResponder::keyDown, event); break;
        case NSEventTypeKeyUp: deliver(first, &NSResponder::keyUp, event); break;
        case NSEventTypeFlagsChanged: deliver(first, &NSResponder::flagsChanged, event); break;
        default: break;
    }
    release();
}

// Hides first, because the release may free the window.
void NSWindow::close() {
    orderOut(nullptr);
    if (releasedWhenClosed) release();
}

namespace standin {

// Returns a pixel as 0xAARRGGBB, so the plain background reads 0xFFECECEC. Rows are counted in
// memory order, and 0 is returned for a missing canvas or a position outside it.
std::uint32_t canvasPixel(const NSWindow* window, NSInteger x, NSInteger y) {
    CGContextRef c = window != nullptr ? window->standinCanvas() : nullptr;
    // Negative values are rejected before the casts, which would turn them into huge unsigned
    // numbers.
    if (c == nullptr || x < 0 || y < 0) return 0;
    const auto ux = static_cast<std::size_t>(x), uy = static_cast<std::size_t>(y);
    if (ux >= CGBitmapContextGetWidth(c) || uy >= CGBitmapContextGetHeight(c)) return 0;
    // Rows may be padded, so the row size is asked for: at 448 bytes a row, pixel (2, 1) starts at
    // byte 448 + 8 = 456.
    const auto* p = static_cast<const std::uint8_t*>(CGBitmapContextGetData(c)) +
                    uy * CGBitmapContextGetBytesPerRow(c) + ux * 4;
    // B G R A in memory.
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

}  // namespace standin

namespace standin::appkit {

// Works on a retained copy of the list, since drawing may close windows and change the original.
void displayWindowsIfNeeded() {
    if (NSApp == nullptr) return;
    std::vector<NSWindow*> windows(NSApp->windows());
    for (NSWindow* w : windows) w->retain();
    for (NSWindow* w : windows) w->displayIfNeeded();
    for (NSWindow* w : windows) w->release();
}

}  // namespace standin::appkit
