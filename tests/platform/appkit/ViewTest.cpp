// View hierarchy ownership, window moves, coordinates and hit testing.
#include "Tracked.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A view that logs its window moves as "label:will:window" or "label:did:nil", with its
// flippedness chosen per instance. The log belongs to the test and must outlive the view, since
// closing a window still writes to it; with a null log nothing is recorded.
class MovingView : public NSView {
public:
    explicit MovingView(std::vector<std::string>* log = nullptr, const char* name = "v", bool flipped = false)
        : events(log), label(name), flippedView(flipped) {}
    // The destination is taken from the argument, because window() still gives the old window at
    // this point; the did call can ask window() itself.
    void viewWillMoveToWindow(NSWindow* w) override { note(w != nullptr ? "will:window" : "will:nil"); }
    void viewDidMoveToWindow() override { note(window() != nullptr ? "did:window" : "did:nil"); }
    BOOL isFlipped() const override { return flippedView ? YES : NO; }
    // A plain view declines by default, and makeFirstResponder would then fail.
    BOOL acceptsFirstResponder() const override { return YES; }

private:
    void note(const char* what) {
        if (events != nullptr) events->push_back(label + ":" + what);
    }
    std::vector<std::string>* events;
    std::string label;
    bool flippedView;
};

// Returns the view as NSView whatever its real class, still carrying the caller's reference from
// new.
NSView* makeView(NSView* view, NSRect frame) { return view->initWithFrame(frame); }

TEST(Hierarchy, SuperviewRetainsAndRemovalReleases) {
    int deallocs = 0;
    auto* parent = makeView(new NSView(), NSMakeRect(0, 0, 100, 100));
    auto* child = makeView(new Tracked<NSView>(&deallocs), NSMakeRect(0, 0, 10, 10));
    parent->addSubview(child);
    // One reference from new, one from the superview.
    EXPECT_EQ(child->retainCount(), 2u);
    EXPECT_EQ(child->superview(), parent);
    EXPECT_EQ(child->nextResponder(), parent);
    child->release();
    // Moving to another parent keeps the view alive throughout.
    auto* other = makeView(new NSView(), NSMakeRect(0, 0, 100, 100));
    other->addSubview(child);
    // The new parent's reference has replaced the old one's. Had the old parent let go before the
    // new one retained, the child would have been freed on the way.
    EXPECT_EQ(child->retainCount(), 1u);
    EXPECT_TRUE(parent->subviews().empty());
    ASSERT_EQ(other->subviews().size(), 1u);
    // The superview held the last reference, so child dangles after this call.
    child->removeFromSuperview();
    EXPECT_EQ(deallocs, 1);
    EXPECT_TRUE(other->subviews().empty());
    parent->release();
    other->release();
}

TEST(Hierarchy, DeallocReleasesSubviewsAndTrackingAreas) {
    // Taken before anything is made, so the comparison at the end also covers the tracking area,
    // which has no counter of its own.
    const std::int64_t live = standin::liveObjects();
    int deallocs = 0;
    auto* parent = makeView(new Tracked<NSView>(&deallocs), NSMakeRect(0, 0, 100, 100));
    auto* child = makeView(new Tracked<NSView>(&deallocs), NSMakeRect(0, 0, 10, 10));
    parent->addSubview(child);
    child->release();
    auto* area =
        (new NSTrackingArea())->initWithRect(NSMakeRect(0, 0, 10, 10), NSTrackingMouseMoved, child, nullptr);
    child->addTrackingArea(area);
    area->release();
    // Superviews retain their subviews, so accepting either of these calls would close a cycle of
    // references in which nothing is ever freed.
    parent->addSubview(parent);  // refused
    child->addSubview(parent);   // refused: parent is an ancestor
    EXPECT_EQ(parent->superview(), nullptr);
    parent->release();
    // Parent and child share one counter: releasing the parent frees both.
    EXPECT_EQ(deallocs, 2);
    EXPECT_EQ(standin::liveObjects(), live);
}

// Only views of this AppKit count, from creation until freed; nothing else is ever touched.
TEST(LiveViews, KnowsEveryViewUntilItIsFreed) {
    NSWindow* window = makeWindow(100, 100);
    auto* view = makeView(new MovingView(), NSMakeRect(0, 0, 10, 10));
    auto* object = new NSObject();
    int local = 0;
    EXPECT_TRUE(standin::isLiveView(view));
    EXPECT_TRUE(standin::isLiveView(static_cast<NSView*>(view)));
    EXPECT_TRUE(standin::isLiveView(window->contentView()));
    EXPECT_FALSE(standin::isLiveView(window));
    EXPECT_FALSE(standin::isLiveView(object));
    EXPECT_FALSE(standin::isLiveView(&local));
    EXPECT_FALSE(standin::isLiveView(nullptr));
    // What a Linux host passes to a plug-in's editor: an X11 window id.
    EXPECT_FALSE(standin::isLiveView(reinterpret_cast<void*>(std::uintptr_t{0x3e00004})));
    window->contentView()->addSubview(view);
    // Only the address is kept. After the window closes it may be handed to isLiveView but no
    // longer dereferenced.
    const void* gone = view;
    view->release();
    EXPECT_TRUE(standin::isLiveView(gone));  // the window's content view still holds it
    // Closing releases the window, which takes its content view and then this view with it.
    window->close();
    EXPECT_FALSE(standin::isLiveView(gone));
    object->release();
}

TEST(Hierarchy, WholeSubtreeHearsWindowMoves) {
    std::vector<std::string> log;
    NSWindow* window = makeWindow(200, 100);
    auto* a = makeView(new MovingView(&log, "a"), NSMakeRect(0, 0, 50, 50));
    auto* b = makeView(new MovingView(&log, "b"), NSMakeRect(0, 0, 10, 10));
    a->addSubview(b);
    // From here a owns b, so b stays valid for as long as a does.
    b->release();
    EXPECT_TRUE(log.empty());  // no window involved yet
    window->contentView()->addSubview(a);
    // The will calls reach the whole subtree before the first did call, and within each round the
    // parent comes before its child.
    EXPECT_EQ(log,
              (std::vector<std::string>{"a:will:window", "b:will:window", "a:did:window", "b:did:window"}));
    EXPECT_EQ(b->window(), window);
    log.clear();
    // The reference from new is still held, so a survives the removal and can be added again
    // below.
    a->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{"a:will:nil", "b:will:nil", "a:did:nil", "b:did:nil"}));
    EXPECT_EQ(b->window(), nullptr);
    window->contentView()->addSubview(a);
    a->release();
    // Drops the entries made by adding a again, so that only those caused by closing remain.
    log.clear();
    window->close();  // released when closed: the views leave the window, then go
    EXPECT_EQ(log, (std::vector<std::string>{"a:will:nil", "b:will:nil", "a:did:nil", "b:did:nil"}));
}

TEST(Hierarchy, RemovedFirstResponderGivesWayToTheWindow) {
    NSWindow* window = makeWindow(200, 100);
    auto* v = makeView(new MovingView(), NSMakeRect(0, 0, 50, 50));
    window->contentView()->addSubview(v);
    v->release();
    ASSERT_TRUE(window->makeFirstResponder(v));
    EXPECT_EQ(window->firstResponder(), v);
    // Keeps the view alive past its removal, so the change of first responder comes from leaving
    // the window and not from deallocation.
    v->retain();
    v->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), window);
    v->release();
    EXPECT_TRUE(window->makeFirstResponder(nullptr));
    window->close();
}

// One point in two coordinate systems: inWindow with y up from the window's bottom, inChild in the
// child's own system, whose y runs down when childFlipped is set.
struct Conversion {
    const char* name;
    bool parentFlipped;
    bool childFlipped;
    NSPoint inWindow;
    NSPoint inChild;
};

// GoogleTest finds this through the argument's namespace and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

class Coordinates : public ::testing::TestWithParam<Conversion> {};

// A 200 x 100 window; a parent at (20, 10, 150, 80) holds a child at (10, 20, 50, 40).
TEST_P(Coordinates, WindowPointsConvertBothWays) {
    const Conversion& c = GetParam();
    NSWindow* window = makeWindow(200, 100);
    auto* parent = makeView(new MovingView(nullptr, "p", c.parentFlipped), NSMakeRect(20, 10, 150, 80));
    auto* child = makeView(new MovingView(nullptr, "c", c.childFlipped), NSMakeRect(10, 20, 50, 40));
    window->contentView()->addSubview(parent);
    parent->addSubview(child);
    // A null view stands for the window's base coordinates, in both directions.
    const NSPoint p = child->convertPointFromView(c.inWindow, nullptr);
    EXPECT_DOUBLE_EQ(p.x, c.inChild.x);
    EXPECT_DOUBLE_EQ(p.y, c.inChild.y);
    const NSPoint back = child->convertPointToView(p, nullptr);
    EXPECT_DOUBLE_EQ(back.x, c.inWindow.x);
    EXPECT_DOUBLE_EQ(back.y, c.inWindow.y);
    // Between two views as well: the child's point in the parent's coordinates.
    const NSPoint inParent = parent->convertPointFromView(p, child);
    // A round trip through the parent. It has to return to p whichever of the two views is
    // flipped, since each step undoes the other.
    const NSPoint again = child->convertPointFromView(inParent, parent);
    EXPECT_DOUBLE_EQ(again.x, p.x);
    EXPECT_DOUBLE_EQ(again.y, p.y);
    child->release();
    parent->release();
    window->close();
}

// The child sits midway in the parent's height (20 below, 40 high, 20 above, 80 in all), so
// flipping the parent does not move it: it spans the window's y 30 to 70 in every case. Only the
// child's own flip changes the expected point, from 30 + 2 = 32 to 70 - 2 = 68.
INSTANTIATE_TEST_SUITE_P(Flips, Coordinates,
                         ::testing::Values(
                             // Child's bottom left is the window's (30, 30).
                             Conversion{"Unflipped", false, false, {31, 32}, {1, 2}},
                             // Child's top left is the window's (30, 70), y down.
                             Conversion{"FlippedChild", false, true, {31, 68}, {1, 2}},
                             // The parent's top left is the window's (20, 90), y down; the child's bottom
                             // edge lies 60 below it, at the window's y 30.
                             Conversion{"FlippedParent", true, false, {31, 32}, {1, 2}},
                             Conversion{"BothFlipped", true, true, {31, 68}, {1, 2}}),
                         [](const ::testing::TestParamInfo<Conversion>& info) {
                             // These become part of the test names, so each must be unique and
                             // made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST(HitTest, DeepestVisibleViewUnderThePoint) {
    NSWindow* window = makeWindow(200, 100);
    NSView* content = window->contentView();
    // The low view covers x from 0 to 100 and the high one from 50 to 150, so they overlap between
    // 50 and 100.
    auto* low = makeView(new MovingView(nullptr, "low", true), NSMakeRect(0, 0, 100, 100));
    auto* high = makeView(new MovingView(nullptr, "high", true), NSMakeRect(50, 0, 100, 100));
    content->addSubview(low);
    content->addSubview(high);
    EXPECT_EQ(content->hitTest(NSMakePoint(60, 50)), high);  // overlap: the later sibling is on top
    EXPECT_EQ(content->hitTest(NSMakePoint(10, 50)), low);
    // Right of both subviews but still inside the 200 wide content view, which then answers
    // itself.
    EXPECT_EQ(content->hitTest(NSMakePoint(180, 50)), content);
    EXPECT_EQ(content->hitTest(NSMakePoint(250, 50)), nullptr);
    // In window coordinates the top-left pixel of a flipped view is (0, height): inside.
    EXPECT_EQ(content->hitTest(NSMakePoint(0, 100)), low);
    // A hidden view takes no hits, so the same point now falls through to the sibling below.
    high->setHidden(YES);
    EXPECT_EQ(content->hitTest(NSMakePoint(60, 50)), low);
    low->release();
    high->release();
    window->close();
}

TEST(Geometry, FrameChangesAskTheWindowForDisplay) {
    NSWindow* window = makeWindow(200, 100);
    auto* v = makeView(new NSView(), NSMakeRect(0, 0, 640, 360));
    window->contentView()->addSubview(v);
    v->release();
    // Adding the view has already asked for display. Drawing once clears that request, so the
    // checks below see only what the size changes cause.
    window->display();
    EXPECT_FALSE(window->viewsNeedDisplay());
    v->setFrameSize(NSMakeSize(640, 360));  // no change
    EXPECT_FALSE(window->viewsNeedDisplay());
    v->setFrameSize(NSMakeSize(478, 235));
    EXPECT_TRUE(window->viewsNeedDisplay());
    EXPECT_TRUE(NSEqualRects(v->frame(), NSMakeRect(0, 0, 478, 235)));
    // The bounds follow the new frame size and keep their origin.
    EXPECT_TRUE(NSEqualRects(v->bounds(), NSMakeRect(0, 0, 478, 235)));
    window->close();
}

}  // namespace
