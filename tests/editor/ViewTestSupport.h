// What the view-layer tests share: a host window with a recording parent view, events at view
// points, a recording mouse delegate, and a fixture with a test clock and an autorelease pool.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeGui.h"
#include "appkit/AppKit.h"
#include "carbon/SystemClock.h"
#include "vexo/CocoaEditorView.h"
#include "vexo/ToolkitViewCocoa.h"

namespace vexo::testing {

// The host's view: flipped, as the content views VST hosts hand out are, and recording which
// handlers the events passed on by its subviews reach.
class RecordingView : public NSView {
public:
    BOOL isFlipped() const override { return YES; }
    void mouseDown(NSEvent*) override { seen.push_back("mouseDown"); }
    void rightMouseDown(NSEvent*) override { seen.push_back("rightMouseDown"); }
    void otherMouseDown(NSEvent*) override { seen.push_back("otherMouseDown"); }
    void mouseUp(NSEvent*) override { seen.push_back("mouseUp"); }
    void rightMouseUp(NSEvent*) override { seen.push_back("rightMouseUp"); }
    void otherMouseUp(NSEvent*) override { seen.push_back("otherMouseUp"); }
    void mouseMoved(NSEvent*) override { seen.push_back("mouseMoved"); }
    void mouseDragged(NSEvent*) override { seen.push_back("mouseDragged"); }
    void scrollWheel(NSEvent*) override { seen.push_back("scrollWheel"); }
    void keyDown(NSEvent*) override { seen.push_back("keyDown"); }
    void keyUp(NSEvent*) override { seen.push_back("keyUp"); }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }
    std::vector<std::string> seen;
};

class RecordingDelegate : public ToolkitView::MouseInputDelegate {
public:
    bool handleMouseInput(int32_t kind, int32_t x, int32_t y) override {
        asked.push_back(std::to_string(kind) + " " + std::to_string(x) + " " + std::to_string(y));
        return take;
    }
    bool take = false;
    std::vector<std::string> asked;
};

// A window whose content view holds one RecordingView filling it.
struct HostWindow {
    HostWindow(CGFloat width, CGFloat height) {
        window = new NSWindow();
        window->initWithContentRect(NSMakeRect(0, 0, width, height), NSWindowStyleMaskTitled,
                                    NSBackingStoreBuffered, NO);
        parent = new RecordingView();
        parent->initWithFrame(NSMakeRect(0, 0, width, height));
        window->contentView()->addSubview(parent);
        parent->release();
    }
    ~HostWindow() { window->close(); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    NSWindow* window;
    RecordingView* parent;
};

// Events at a point in the view's own coordinates.
inline NSEvent mouseEventAt(const NSView* view, NSEventType type, NSPoint local,
                            NSEventModifierFlags flags = 0) {
    const NSPoint inWindow = view->convertPointToView(local, nullptr);
    const NSInteger number = view->window() != nullptr ? view->window()->windowNumber() : 0;
    if (type == NSEventTypeOtherMouseDown || type == NSEventTypeOtherMouseUp ||
        type == NSEventTypeOtherMouseDragged)
        return standin::otherMouseEvent(type, inWindow, number, 2, flags);
    return NSEvent::mouseEventWithType(type, inWindow, flags, 0, number, nullptr, 0, 1, 1.0f);
}

inline NSEvent keyEvent(NSEventType type, unsigned short keyCode, const NSString& characters,
                        const NSString& bare, NSEventModifierFlags flags = 0) {
    return NSEvent::keyEventWithType(type, NSZeroPoint, flags, 0, 0, nullptr, characters, bare, NO, keyCode);
}

// A test clock and an autorelease pool around every test.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { pool = new NSAutoreleasePool(); }
    void TearDown() override { pool->release(); }

    // A layer over a new FakeGui with a blank bitmap of the given size.
    ToolkitViewCocoa* makeLayer(int width = 478, int height = 235) {
        gui = new FakeGui();
        gui->setBlankBitmap(width, height);
        gui->alive = &guiAlive;
        guiAlive = true;
        return new ToolkitViewCocoa(gui, nullptr);
    }
    // The same, attached to parent and retained as an owner does.
    ToolkitViewCocoa* attachLayer(NSView* parent, int width = 478, int height = 235) {
        ToolkitViewCocoa* layer = makeLayer(width, height);
        EXPECT_TRUE(layer->attach(parent));
        layer->retainView();
        return layer;
    }

    standin::TestClock clock;
    NSAutoreleasePool* pool = nullptr;
    FakeGui* gui = nullptr;
    bool guiAlive = false;
};

}  // namespace vexo::testing
