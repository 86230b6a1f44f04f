// NSView: hierarchy, window moves, geometry and conversions, hit testing, display flags, the
// tracking areas views hold, and the registry of live views.
#include "appkit/LiveViews.h"
#include "appkit/NSTrackingArea.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_set>

namespace {

// Views are made and freed on the main thread, but a plug-in may ask from any thread. Never
// destroyed, so views freed by other static destructors at exit still find it.
struct LiveViewRegistry {
    std::mutex mutex;
    std::unordered_set<const void*> views;
};

// The registry is made on the first call, and the language makes that initialisation safe when
// several threads arrive together.
LiveViewRegistry& liveViews() {
    static auto* registry = new LiveViewRegistry();
    return *registry;
}

// Calls fn on each subview of a snapshot, each kept alive for the call, so a callback that
// changes the hierarchy cannot free a view still to be visited.
template <class Fn>
void forEachChild(const std::vector<NSView*>& children, Fn fn) {
    std::vector<NSView*> snapshot(children);
    for (NSView* v : snapshot) v->retain();
    for (NSView* v : snapshot) fn(v);
    for (NSView* v : snapshot) v->release();
}

}  // namespace

// Registers the address as soon as this constructor runs, before initWithFrame. The destructor
// takes the same lock to erase it.
NSView::NSView() {
    LiveViewRegistry& registry = liveViews();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.views.insert(this);
}

NSView::~NSView() {
    LiveViewRegistry& registry = liveViews();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.views.erase(this);
}

namespace standin {

// The pointer is compared as an address and not dereferenced, so a pointer to a freed view may be
// passed. Null is answered without taking the lock.
bool isLiveView(const void* pointer) {
    if (pointer == nullptr) return false;
    LiveViewRegistry& registry = liveViews();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.views.count(pointer) != 0;
}

}  // namespace standin

NSView* NSView::initWithFrame(NSRect frame) {
    frameRect = frame;
    boundsOrigin = NSZeroPoint;
    return this;
}

// Tears down from the outside in: the window's pointers into the subtree, then the children, then
// the tracking areas, with the base class last. No move callbacks are sent to the children.
void NSView::dealloc() {
    // A view still in a window here was never removed; make the window forget it.
    if (owningWindow != nullptr) owningWindow->forgetSubtree(this);
    // The list is swapped out first, so code run by a child's release sees no subviews here. Each
    // child loses its parent, responder and window links before the release, since it may live on
    // under another owner.
    std::vector<NSView*> old;
    old.swap(children);
    for (NSView* child : old) {
        child->parent = nullptr;
        child->setNextResponder(nullptr);
        child->setSubtreeWindow(nullptr);
        child->release();
    }
    for (NSTrackingArea* area : areas) area->release();
    areas.clear();
    NSResponder::dealloc();
}

// A view counts as its own descendant, which addSubview and forgetSubtree both rely on. A null
// argument gives NO, because the walk ends before comparing with null.
BOOL NSView::isDescendantOf(const NSView* view) const {
    for (const NSView* v = this; v != nullptr; v = v->parent)
        if (v == view) return YES;
    return NO;
}

// Links a view as the topmost subview. The ancestor test comes first because a cycle would make
// every walk up or down the tree endless.
void NSView::addSubview(NSView* view) {
    if (view == nullptr) return;
    if (isDescendantOf(view)) {
        std::fputs("NSView: addSubview of a view to itself or its own subview refused\n", stderr);
        return;
    }
    // Taken before the removal below, which drops the old superview's reference and could
    // otherwise free the view.
    view->retain();  // becomes the superview's reference
    if (view->parent != nullptr) view->removeFromSuperview();
    view->viewWillMoveToSuperview(this);
    // Computed after the removal, which has already cleared the window. Moving a view between two
    // superviews of one window therefore sends two window moves: to null, then back.
    const bool windowChanges = view->owningWindow != owningWindow;
    if (windowChanges) view->notifySubtreeWillMove(owningWindow);
    children.push_back(view);
    view->parent = this;
    view->setNextResponder(this);
    if (windowChanges) {
        view->setSubtreeWindow(owningWindow);
        view->notifySubtreeDidMove();
    }
    view->viewDidMoveToSuperview();
    if (owningWindow != nullptr) owningWindow->setViewsNeedDisplay(YES);
}

// Undoes addSubview in the order callbacks, window, links, reference. A view without a superview
// is left alone, so a window's content view is not detached this way.
void NSView::removeFromSuperview() {
    if (parent == nullptr) return;
    viewWillMoveToSuperview(nullptr);
    if (owningWindow != nullptr) {
        // Must precede the move, which clears owningWindow.
        owningWindow->setViewsNeedDisplay(YES);
        moveSubtreeToWindow(nullptr);
    }
    // A callback above may already have moved the view elsewhere.
    if (parent == nullptr) return;
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent = nullptr;
    setNextResponder(nullptr);
    viewDidMoveToSuperview();
    // Gives up the superview's reference. This may free the view, so no member may be touched
    // afterwards.
    release();
}

// These hooks do nothing by default. The "will" hooks run while the old window or parent link is
// still in place, the "did" hooks once the new one is set.
void NSView::viewWillMoveToWindow(NSWindow*) {}
void NSView::viewDidMoveToWindow() {}
void NSView::viewWillMoveToSuperview(NSView*) {}
void NSView::viewDidMoveToSuperview() {}

// Moves a whole subtree between windows, or out of one when newWindow is null. The retain keeps
// this view alive if a callback drops its last other reference.
void NSView::moveSubtreeToWindow(NSWindow* newWindow) {
    if (owningWindow == newWindow) return;
    retain();
    notifySubtreeWillMove(newWindow);
    // Done after the "will" callbacks, so a view that one of them made first responder is
    // forgotten too.
    if (owningWindow != nullptr) owningWindow->forgetSubtree(this);
    setSubtreeWindow(newWindow);
    notifySubtreeDidMove();
    release();
}

// Runs no callbacks, so it can walk the live child list without a snapshot.
void NSView::setSubtreeWindow(NSWindow* newWindow) {
    owningWindow = newWindow;
    for (NSView* child : children) child->setSubtreeWindow(newWindow);
}

void NSView::notifySubtreeWillMove(NSWindow* newWindow) {
    viewWillMoveToWindow(newWindow);
    forEachChild(children, [newWindow](NSView* v) { v->notifySubtreeWillMove(newWindow); });
}

void NSView::notifySubtreeDidMove() {
    viewDidMoveToWindow();
    forEachChild(children, [](NSView* v) { v->notifySubtreeDidMove(); });
}

// The new frame is stored before frameChanged runs, so that method sees the new geometry. Setting
// an equal frame causes no redraw.
void NSView::setFrame(NSRect frame) {
    const NSRect old = frameRect;
    frameRect = frame;
    if (!NSEqualRects(old, frame)) frameChanged();
}

void NSView::setFrameSize(NSSize size) { setFrame(NSRect{frameRect.origin, size}); }
void NSView::setFrameOrigin(NSPoint origin) { setFrame(NSRect{origin, frameRect.size}); }

void NSView::setBoundsOrigin(NSPoint origin) {
    boundsOrigin = origin;
    setNeedsDisplay(YES);
}

void NSView::frameChanged() {
    // The old and the new area of the view both need drawing.
    if (owningWindow != nullptr) owningWindow->setViewsNeedDisplay(YES);
    setNeedsDisplay(YES);
}

// Clips by each ancestor in turn, working in this view's coordinates. A hidden ancestor returns an
// empty rectangle, which leaves everything below it empty.
NSRect NSView::visibleRect() const {
    if (hidden) return NSZeroRect;
    if (parent == nullptr) return bounds();
    return NSIntersectionRect(bounds(), convertRectFromView(parent->visibleRect(), parent));
}

// A view without a superview is measured against the window's base space, whose y grows upwards,
// hence NO.
BOOL NSView::superviewIsFlipped() const { return parent != nullptr ? parent->isFlipped() : NO; }

// Between two spaces of the same orientation a point only moves; between a flipped and an
// unflipped one its y is also mirrored about the frame.
NSPoint NSView::toSuperview(NSPoint p) const {
    const CGFloat ux = p.x - boundsOrigin.x, uy = p.y - boundsOrigin.y;
    const NSRect f = frameRect;
    // Comparing with NO first turns each BOOL into a plain truth value, so two different non-zero
    // values still count as equal.
    if ((isFlipped() != NO) == (superviewIsFlipped() != NO)) return NSPoint{f.origin.x + ux, f.origin.y + uy};
    // With frame (10, 20, 100, 50), zero bounds origin and differing orientation, (5, 10) becomes
    // (15, 60), as 20 + 50 - 10 = 60.
    return NSPoint{f.origin.x + ux, f.origin.y + f.size.height - uy};
}

// Exact inverse of toSuperview: the (15, 60) of that example comes back as (5, 10). Change the two
// together.
NSPoint NSView::fromSuperview(NSPoint s) const {
    const NSRect f = frameRect;
    if ((isFlipped() != NO) == (superviewIsFlipped() != NO))
        return NSPoint{s.x - f.origin.x + boundsOrigin.x, s.y - f.origin.y + boundsOrigin.y};
    return NSPoint{s.x - f.origin.x + boundsOrigin.x, f.origin.y + f.size.height - s.y + boundsOrigin.y};
}

NSPoint NSView::toWindow(NSPoint p) const {
    for (const NSView* v = this; v != nullptr; v = v->parent) p = v->toSuperview(p);
    return p;
}

// The chain is gathered from this view up to the root but applied from the root down, since each
// step expects a point in its superview's space.
NSPoint NSView::fromWindow(NSPoint p) const {
    std::vector<const NSView*> chain;
    for (const NSView* v = this; v != nullptr; v = v->parent) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
    return p;
}

// A null view stands for window coordinates; otherwise the point goes through window space.
NSPoint NSView::convertPointFromView(NSPoint point, const NSView* view) const {
    return fromWindow(view != nullptr ? view->toWindow(point) : point);
}

NSPoint NSView::convertPointToView(NSPoint point, const NSView* view) const {
    const NSPoint w = toWindow(point);
    return view != nullptr ? view->fromWindow(w) : w;
}

namespace {

// Converts two opposite corners. Across a flip the height turns negative: (0, 0, 10, 5) in a
// flipped view 50 high at the origin gives corners (0, 50) and (10, 45), standardised to (0, 45,
// 10, 5).
template <class Convert>
NSRect convertRect(NSRect r, Convert convert) {
    const NSPoint a = convert(r.origin);
    const NSPoint b = convert(NSPoint{r.origin.x + r.size.width, r.origin.y + r.size.height});
    return CGRectStandardize(NSRect{a, NSSize{b.x - a.x, b.y - a.y}});
}

}  // namespace

NSRect NSView::convertRectFromView(NSRect rect, const NSView* view) const {
    return convertRect(rect, [&](NSPoint p) { return convertPointFromView(p, view); });
}

NSRect NSView::convertRectToView(NSRect rect, const NSView* view) const {
    return convertRect(rect, [&](NSPoint p) { return convertPointToView(p, view); });
}

// The point is in the superview's coordinates, or the window's for a content view. Children are
// tried last-added first, matching drawing order, and a child's part outside these bounds cannot
// be hit.
NSView* NSView::hitTest(NSPoint point) {
    if (hidden) return nullptr;
    const NSPoint local = fromSuperview(point);
    if (!NSMouseInRect(local, bounds(), isFlipped())) return nullptr;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (NSView* hit = (*it)->hitTest(local)) return hit;
    return this;
}

// Clearing the flag affects this view alone; the window's own flag stays as it was.
void NSView::setNeedsDisplay(BOOL flag) {
    dirty = flag != NO;
    if (dirty && owningWindow != nullptr) owningWindow->setViewsNeedDisplay(YES);
}

void NSView::drawRect(NSRect) {}

void NSView::setHidden(BOOL flag) {
    hidden = flag != NO;
    if (owningWindow != nullptr) owningWindow->setViewsNeedDisplay(YES);
}

BOOL NSView::acceptsFirstMouse(NSEvent*) { return NO; }

// Duplicates are ignored, so each entry holds exactly one reference, matched by one release in
// removeTrackingArea or dealloc.
void NSView::addTrackingArea(NSTrackingArea* area) {
    if (area == nullptr || std::find(areas.begin(), areas.end(), area) != areas.end()) return;
    areas.push_back(objc_retain(area));
}

void NSView::removeTrackingArea(NSTrackingArea* area) {
    auto it = std::find(areas.begin(), areas.end(), area);
    if (it == areas.end()) return;
    areas.erase(it);
    area->release();
}

// The owner is stored without a retain, unlike userInfo, so it has to outlive its use through the
// area.
NSTrackingArea* NSTrackingArea::initWithRect(NSRect rect, NSTrackingAreaOptions options, NSObject* owner,
                                             NSObject* userInfo) {
    area = rect;
    opts = options;
    ownerObject = owner;
    objc_release(info);
    info = objc_retain(userInfo);
    return this;
}

void NSTrackingArea::dealloc() {
    objc_release(info);
    info = nullptr;
    NSObject::dealloc();
}
