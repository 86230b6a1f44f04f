// The NSView that ToolkitViewCocoa puts into the host's view: it shows the editor's bitmap, runs
// the editor's 60 Hz timer, turns Cocoa events into editor calls (offering mouse input to the
// layer's delegate first) and sets cursors. Plus the cursor-only helper object.
#pragma once

#include <mutex>

#include "appkit/AppKit.h"
#include "vexo/CocoaCursorCache.h"
#include "vexo/CocoaViewTimer.h"

namespace vexo {

class ToolkitViewCocoa;

// What an editor view does with itself first: framed at (0, 0, width, height), shown, posting
// frame changes, with a tracking area of the given options over the same rectangle.
void frameEditorView(NSView* view, CGFloat width, CGFloat height, NSTrackingAreaOptions trackingOptions);

}  // namespace vexo

// Selectors are the member functions of the same names. Every call into the layer and the editor
// happens under the view's recursive mutex; passing an event on to NSView happens after it is
// released. Once pviewDeleted: has cut the link to the layer, the view touches neither the layer
// nor the editor again: keys and left presses pass on, the other mouse events are dropped.
class VexoLimiterCocoaViewViewClass : public NSView {
public:
    // Links the view to the layer, restarts the layer's clock and frames the view at the
    // layer's size (0, 0, getWidth, getHeight) with a tracking area over it. Returns this.
    VexoLimiterCocoaViewViewClass* initWithPView(vexo::ToolkitViewCocoa* layer);
    // Unlinks the layer when it is this view's; the timer stops with it.
    void pviewDeleted(vexo::ToolkitViewCocoa* layer);
    // YES: key window and first responder; NO: the window's first responder is cleared. 0.
    int setFocus1(BOOL focus);
    // The 1/60 s timer: modifiers, the layer's idle tick and its flush.
    void tick(NSTimer* timer);
    // Sends the modifier mask of the event (nil: the application's current event) to the editor.
    void checkUpdateModifiers(const NSEvent* event);
    void setCursor(int kind);
    void setCursorImage(const char* pixels, int width, int height, int offsetX, int offsetY);

    // NSView
    void viewDidMoveToWindow() override;
    void drawRect(NSRect dirtyRect) override;
    void dealloc() override;
    BOOL acceptsFirstMouse(NSEvent*) override { return YES; }
    BOOL mouseDownCanMoveWindow() const override { return NO; }
    BOOL isOpaque() const override { return YES; }
    BOOL isFlipped() const override { return YES; }  // y grows downward from the top
    // Clicking into the editor gives it the keyboard, so its edit boxes take typing.
    BOOL acceptsFirstResponder() const override { return YES; }

    // NSResponder
    void mouseDown(NSEvent* event) override;
    void rightMouseDown(NSEvent* event) override;
    void otherMouseDown(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;
    void rightMouseUp(NSEvent* event) override;
    void otherMouseUp(NSEvent* event) override;
    void mouseMoved(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void rightMouseDragged(NSEvent* event) override;
    void otherMouseDragged(NSEvent* event) override;
    void scrollWheel(NSEvent* event) override;
    void keyDown(NSEvent* event) override;
    void keyUp(NSEvent* event) override;

    // Inspection for tests.
    vexo::ToolkitViewCocoa* layer() const { return pview; }
    NSTimer* timer() const { return tickTimer.get(); }
    const vexo::CocoaCursorCache& cursorCache() const { return cursorCache_; }

private:
    // How a mouse event ended: no layer (or no editor), taken by the delegate, or the editor's
    // answer (non-zero: it received the event).
    enum class Outcome { NoLayer, Taken, Received, NotReceived };
    // Modifiers, then under the mutex the delegate (for kind >= 0) and the editor call.
    template <class EditorCall>
    Outcome sendMouse(NSEvent* event, int kind, EditorCall call);

    vexo::ToolkitViewCocoa* pview = nullptr;  // not retained
    vexo::CocoaViewTimer tickTimer;           // while the view is in a window
    bool ctrlLeftMouse = false;               // the current left press began with Control held
    std::recursive_mutex mutex;
    vexo::CocoaCursorCache cursorCache_;
};

// The cursor cache alone, for a plain owner object that forwards its cursor calls to it
// (alloc/init, release). The editor views of this system do not use it.
class VexoLimiterCocoaViewHelperViewClass : public NSObject {
public:
    VexoLimiterCocoaViewHelperViewClass* init() override;
    void setCursorImage(const char* pixels, int width, int height, int offsetX, int offsetY);
    void dealloc() override;

private:
    vexo::CocoaCursorCache cursorCache_;
};
