// The responder chain's pass-on defaults and the window's event dispatch.
#include "Tracked.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends mouse, key, wheel and move events into a small view tree and checks who saw them and in
// what order. Recording views and the window append to one log owned by the fixture, and most
// handlers then call their base class, which hands the event to the next responder. Some tests
// call a view directly to exercise the chain alone. Others go through the window or the
// application, where the position, key state, first responder or tracking area decides the
// receiver.
struct Seen {
    std::string who;
    std::string what;
    const NSEvent* event;
};

// Records every event that reaches it, then passes it on as AppKit's default would.
class RecordingView : public NSView {
public:
    // The log is borrowed and must outlive the view. By default the view accepts a click that
    // arrives while its window is not key.
    RecordingView(std::vector<Seen>* log, const char* name, bool firstMouse = true)
        : seen(log), label(name), acceptsFirst(firstMouse) {}
    // The note comes before the base call, which runs the parent's handler; the other way round,
    // the log would list the parent before the child. The handlers below follow the same order.
    void mouseDown(NSEvent* e) override {
        note("mouseDown", e);
        NSView::mouseDown(e);
    }
    void mouseDragged(NSEvent* e) override {
        note("mouseDragged", e);
        NSView::mouseDragged(e);
    }
    void mouseUp(NSEvent* e) override {
        note("mouseUp", e);
        NSView::mouseUp(e);
    }
    void rightMouseDown(NSEvent* e) override {
        note("rightMouseDown", e);
        NSView::rightMouseDown(e);
    }
    void otherMouseUp(NSEvent* e) override {
        note("otherMouseUp", e);
        NSView::otherMouseUp(e);
    }
    void mouseMoved(NSEvent* e) override {
        note("mouseMoved", e);
        NSView::mouseMoved(e);
    }
    void scrollWheel(NSEvent* e) override {
        note("scrollWheel", e);
        NSView::scrollWheel(e);
    }
    void keyDown(NSEvent* e) override {
        note("keyDown", e);
        NSView::keyDown(e);
    }
    void keyUp(NSEvent* e) override {
        note("keyUp", e);
        NSView::keyUp(e);
    }
    void flagsChanged(NSEvent* e) override {
        note("flagsChanged", e);
        NSView::flagsChanged(e);
    }
    // Asked when a click arrives in a window that is not key; answering NO means the click only
    // activates the window.
    BOOL acceptsFirstMouse(NSEvent*) override { return acceptsFirst ? YES : NO; }
    // Lets a click make the view first responder, after which the window's key events go to it.
    BOOL acceptsFirstResponder() const override { return YES; }

protected:
    void note(const char* what, NSEvent* e) { seen->push_back(Seen{label, what, e}); }

private:
    std::vector<Seen>* seen;
    std::string label;
    bool acceptsFirst;
};

// Keeps key downs and left presses to itself; everything else goes up the chain.
class HandlingView : public RecordingView {
public:
    using RecordingView::RecordingView;
    // Without a base call the event ends here, and the parent never sees it.
    void keyDown(NSEvent* e) override { note("keyDown", e); }
    void mouseDown(NSEvent* e) override { note("mouseDown", e); }
};

// Sits at the end of the chain and shows that a key press climbed all the way. Only keyDown is
// recorded, so other events that get this far leave no entry.
class RecordingWindow : public NSWindow {
public:
    explicit RecordingWindow(std::vector<Seen>* log) : seen(log) {}
    void keyDown(NSEvent* e) override {
        seen->push_back(Seen{"window", "keyDown", e});
        NSWindow::keyDown(e);
    }

private:
    std::vector<Seen>* seen;
};

// Window number 0 ties the event to no window, which is enough when a test calls a view's handler
// directly. Events sent through a window are given its real number.
NSEvent mouse(NSEventType type, NSPoint at, NSInteger window = 0, NSEventModifierFlags flags = 0) {
    return NSEvent::mouseEventWithType(type, at, flags, 0, window, nullptr, 0, 1, 1.0f);
}

// The same text serves as the characters with and without modifiers, and the event is never a
// repeat.
NSEvent key(NSEventType type, NSInteger window, unsigned short code, const char* chars) {
    return NSEvent::keyEventWithType(type, NSZeroPoint, 0, 0, window, nullptr, chars, chars, NO, code);
}

// A 200 x 100 window; the parent fills it, the child sits at (10, 10, 50, 50) inside.
class Chain : public ::testing::Test {
protected:
    void SetUp() override {
        window = new RecordingWindow(&seen);
        // The window is not made key here; tests that depend on key state do that themselves, and
        // one relies on it being inactive.
        window->initWithContentRect(NSMakeRect(0, 0, 200, 100), NSWindowStyleMaskTitled,
                                    NSBackingStoreBuffered, NO);
        parent = (new RecordingView(&seen, "parent"))->initWithFrame(NSMakeRect(0, 0, 200, 100));
        window->contentView()->addSubview(parent);
        // The superview now holds a reference, so the creator's is given up; the parent member is
        // only a borrowed pointer from here on.
        parent->release();
    }
    void TearDown() override { window->close(); }
    // Takes over the caller's reference: after the release the parent view keeps the child alive,
    // and the returned pointer is borrowed.
    NSView* addChild(NSView* child) {
        child->initWithFrame(NSMakeRect(10, 10, 50, 50));
        parent->addSubview(child);
        child->release();
        return child;
    }
    // Flattens the log to "who:what" strings, so that one comparison checks receivers, events and
    // order together.
    std::vector<std::string> whoSaw() const {
        std::vector<std::string> out;
        for (const Seen& s : seen) out.push_back(s.who + ":" + s.what);
        return out;
    }

    // As a fixture member, the log is destroyed only after TearDown has closed the window, so the
    // views' pointers to it stay valid while they are in use.
    std::vector<Seen> seen;
    NSWindow* window = nullptr;
    NSView* parent = nullptr;
};

TEST_F(Chain, PassedOnEventsReachTheParentUnchanged) {
    NSView* child = addChild(new RecordingView(&seen, "child"));
    NSEvent e = mouse(NSEventTypeLeftMouseDown, NSMakePoint(20, 20));
    child->mouseDown(&e);
    ASSERT_EQ(whoSaw(), (std::vector<std::string>{"child:mouseDown", "parent:mouseDown"}));
    // Comparing addresses shows that the parent received the very same event object, not a copy.
    EXPECT_EQ(seen[1].event, &e);
    seen.clear();
    NSEvent k = key(NSEventTypeKeyDown, window->windowNumber(), 0, "a");
    child->keyDown(&k);
    // Up the whole chain: child, parent, content view (silent), window.
    EXPECT_EQ(whoSaw(), (std::vector<std::string>{"child:keyDown", "parent:keyDown", "window:keyDown"}));
}

TEST_F(Chain, HandledEventsStopAtTheHandler) {
    NSView* child = addChild(new HandlingView(&seen, "child"));
    NSEvent k = key(NSEventTypeKeyDown, window->windowNumber(), 0, "a");
    child->keyDown(&k);
    NSEvent up = key(NSEventTypeKeyUp, window->windowNumber(), 0, "a");
    // HandlingView does not override keyUp, so the release is still passed on while the press was
    // kept.
    child->keyUp(&up);
    EXPECT_EQ(whoSaw(), (std::vector<std::string>{"child:keyDown", "child:keyUp", "parent:keyUp"}));
}

TEST_F(Chain, WindowSendsDragsAndReleaseToThePressedView) {
    NSView* child = addChild(new HandlingView(&seen, "child"));
    window->makeKeyAndOrderFront(nullptr);
    const NSInteger n = window->windowNumber();
    NSEvent down = mouse(NSEventTypeLeftMouseDown, NSMakePoint(20, 20), n);
    // The child covers 10 to 60 on both axes, so (150, 90) lies over the parent alone. The drag
    // and the release still go to the child, because the press chose the target.
    NSEvent drag = mouse(NSEventTypeLeftMouseDragged, NSMakePoint(150, 90), n);  // outside the child
    NSEvent up = mouse(NSEventTypeLeftMouseUp, NSMakePoint(150, 90), n);
    window->sendEvent(&down);
    window->sendEvent(&drag);
    window->sendEvent(&up);
    // The parent's entries come from the child passing the drag and the release on, not from a
    // second dispatch by the window; the press is missing there because the child kept it.
    EXPECT_EQ(whoSaw(), (std::vector<std::string>{"child:mouseDown", "child:mouseDragged",
                                                  "parent:mouseDragged", "child:mouseUp", "parent:mouseUp"}));
    // A view that accepts first responder became it on the click.
    EXPECT_EQ(window->firstResponder(), child);
    seen.clear();
    NSEvent k = key(NSEventTypeKeyDown, n, 0, "a");
    window->sendEvent(&k);
    EXPECT_EQ(whoSaw(), (std::vector<std::string>{"child:keyDown"}));
}

TEST_F(Chain, FirstClickIntoAnInactiveWindowNeedsAcceptsFirstMouse) {
    addChild(new RecordingView(&seen, "child", /*firstMouse=*/false));
    NSEvent down = mouse(NSEventTypeLeftMouseDown, NSMakePoint(20, 20), window->windowNumber());
    EXPECT_FALSE(window->isKeyWindow());
    // The window is not key and the view declines first clicks, so this one only makes the window
    // key.
    window->sendEvent(&down);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(window->isKeyWindow());
    // The same event again, now delivered because the window has become key.
    window->sendEvent(&down);
    EXPECT_EQ(whoSaw(), (std::vector<std::string>{"child:mouseDown", "parent:mouseDown"}));
}

TEST_F(Chain, WheelGoesUnderTheMouseAndMovesFollowTrackingAreas) {
    NSView* child = addChild(new HandlingView(&seen, "child"));
    // With NSTrackingInVisibleRect the area follows the view's visible part and the given
    // rectangle is ignored, hence NSZeroRect.
    auto* area =
        (new NSTrackingArea())
            ->initWithRect(NSZeroRect,
                           NSTrackingMouseMoved | NSTrackingActiveInKeyWindow | NSTrackingInVisibleRect,
                           child, nullptr);
    // The view keeps its own reference to the area, so the test can release its one right after.
    child->addTrackingArea(area);
    area->release();
    const NSInteger n = window->windowNumber();
    NSEvent wheel = standin::scrollWheelEvent(NSMakePoint(20, 20), n, 0, 1.5, 0, NO);
    // Sent while the window is not key: the wheel needs only the position under the mouse, unlike
    // the tracked moves.
    window->sendEvent(&wheel);
    NSEvent moveInside = mouse(NSEventTypeMouseMoved, NSMakePoint(20, 20), n);
    window->sendEvent(&moveInside);  // not key: the area is inactive
    window->makeKeyAndOrderFront(nullptr);
    window->sendEvent(&moveInside);
    NSEvent moveOutside = mouse(NSEventTypeMouseMoved, NSMakePoint(150, 20), n);
    window->sendEvent(&moveOutside);
    // Only one of the three moves appears, the one made inside the area with the window key. Each
    // event shows up twice because the child passes it to the parent.
    EXPECT_EQ(whoSaw(), (std::vector<std::string>{"child:scrollWheel", "parent:scrollWheel",
                                                  "child:mouseMoved", "parent:mouseMoved"}));
}

TEST_F(Chain, ApplicationDispatchesByWindowNumberAndKeepsTheCurrentEvent) {
    addChild(new HandlingView(&seen, "child"));
    window->makeKeyAndOrderFront(nullptr);
    NSEvent down = mouse(NSEventTypeLeftMouseDown, NSMakePoint(20, 20), window->windowNumber(),
                         NSEventModifierFlagShift);
    // The event goes to the application and not to the window, so its window number alone must
    // lead to the right window.
    NSApplication::sharedApplication()->sendEvent(&down);
    ASSERT_EQ(whoSaw(), (std::vector<std::string>{"child:mouseDown"}));
    EXPECT_EQ(down.window(), window);
    NSEvent* current = NSApp->currentEvent();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->modifierFlags(), NSEventModifierFlagShift);
    // The application object is shared between tests, so the current event is cleared to keep it
    // from carrying over into the next one.
    NSApp->standinSetCurrentEvent(nullptr);
    EXPECT_EQ(NSApp->currentEvent(), nullptr);
}

TEST(Event, RecordsWhatItsTypeCarries) {
    EXPECT_EQ(NSEvent::mouseEventWithType(NSEventTypeRightMouseDown, NSZeroPoint, 0, 0, 0, nullptr, 0, 1, 1)
                  .buttonNumber(),
              1);
    EXPECT_EQ(NSEvent::mouseEventWithType(NSEventTypeOtherMouseUp, NSZeroPoint, 0, 0, 0, nullptr, 0, 1, 1)
                  .buttonNumber(),
              2);
    EXPECT_EQ(standin::otherMouseEvent(NSEventTypeOtherMouseDown, NSZeroPoint, 0, 4, 0).buttonNumber(), 4);
    // Text is passed in on purpose: a change of modifier flags carries no characters, so "x" must
    // be dropped while the key code is kept.
    const NSEvent flags = NSEvent::keyEventWithType(
        NSEventTypeFlagsChanged, NSZeroPoint, NSEventModifierFlagControl, 0, 0, nullptr, "x", "x", NO, 59);
    EXPECT_EQ(flags.characters().length(), 0u);
    EXPECT_EQ(flags.keyCode(), 59);
    const NSEvent wheel = standin::scrollWheelEvent(NSZeroPoint, 0, 0.5, -2, 0, YES);
    EXPECT_EQ(wheel.deltaY(), -2);
    EXPECT_TRUE(wheel.hasPreciseScrollingDeltas());
    // Window number 0 matches no window, so the lookup answers null.
    EXPECT_EQ(wheel.window(), nullptr);
}

}  // namespace
