// The Cocoa editor view's life, timer, drawing, focus and cursors, and the cursor helper object.
#include "vexo/CocoaEditorView.h"

#include "vexo/CocoaEvents.h"
#include "vexo/CocoaKeepAlive.h"
#include "vexo/EditorBitmapImage.h"
#include "vexo/PluginGuiInterface.h"
#include "vexo/ToolkitViewCocoa.h"

using vexo::ToolkitViewCocoa;

namespace {

// Mouse entered and exited, moved, active in the key window and in the active app, over the
// visible rectangle.
constexpr NSTrackingAreaOptions kTrackingOptions = NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved |
                                                   NSTrackingActiveInKeyWindow | NSTrackingActiveInActiveApp |
                                                   NSTrackingInVisibleRect;
static_assert(kTrackingOptions == 0x263);

}  // namespace

void vexo::frameEditorView(NSView* view, CGFloat width, CGFloat height,
                           NSTrackingAreaOptions trackingOptions) {
    view->initWithFrame(NSMakeRect(0, 0, width, height));
    view->setHidden(NO);
    view->setPostsFrameChangedNotifications(YES);
    auto* area = new NSTrackingArea();
    area->initWithRect(NSMakeRect(0, 0, width, height), trackingOptions, view, nullptr);
    view->addTrackingArea(area);
    area->release();
}

VexoLimiterCocoaViewViewClass* VexoLimiterCocoaViewViewClass::initWithPView(ToolkitViewCocoa* layer) {
    pview = layer;
    CGFloat width = 0, height = 0;
    if (layer != nullptr) {
        layer->needsRepaint = true;
        layer->needsUpdate = true;
        layer->lastTickMs = vexo::millisecondClock();
        width = layer->getWidth();
        height = layer->getHeight();
    }
    vexo::frameEditorView(this, width, height, kTrackingOptions);
    ctrlLeftMouse = false;
    cursorCache_.clear();
    return this;
}

void VexoLimiterCocoaViewViewClass::dealloc() {
    // Still linked: the layer did not detach this view first, so it must forget it.
    if (pview != nullptr) {
        ToolkitViewCocoa* layer = pview;
        pview = nullptr;
        layer->view = nullptr;
        if (layer->deleteWithView) delete layer;
    }
    tickTimer.stop();
    cursorCache_.clear();
    NSView::dealloc();
}

void VexoLimiterCocoaViewViewClass::pviewDeleted(ToolkitViewCocoa* layer) {
    vexo::KeepAlive alive(this);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (pview != layer) return;
    pview = nullptr;
    // Nothing is left to tick, and the timer's hold on the view would keep it alive.
    tickTimer.stop();
}

int VexoLimiterCocoaViewViewClass::setFocus1(BOOL focus) {
    NSWindow* w = window();
    if (w == nullptr) return 0;
    if (focus) {
        w->makeKeyAndOrderFront(this);
        w->makeFirstResponder(this);
    } else {
        w->makeFirstResponder(nullptr);
    }
    return 0;
}

void VexoLimiterCocoaViewViewClass::viewDidMoveToWindow() {
    NSView::viewDidMoveToWindow();
    vexo::KeepAlive alive(this);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    tickTimer.stop();
    NSWindow* w = window();
    if (w == nullptr) return;
    w->setAcceptsMouseMovedEvents(YES);
    if (pview == nullptr) return;  // unlinked: nothing to tick
    pview->lastTickMs = vexo::millisecondClock();
    tickTimer.start(this, &VexoLimiterCocoaViewViewClass::tick);
}

void VexoLimiterCocoaViewViewClass::tick(NSTimer*) {
    vexo::KeepAlive alive(this);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (pview == nullptr) return;
    checkUpdateModifiers(nullptr);
    if (pview != nullptr) pview->idleTick();
    if (pview != nullptr) pview->flushRedraw();
}

void VexoLimiterCocoaViewViewClass::checkUpdateModifiers(const NSEvent* event) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (event == nullptr && NSApp != nullptr) event = NSApp->currentEvent();
    if (pview == nullptr || pview->gui == nullptr || event == nullptr) return;
    pview->gui->setModifiers(vexo::modifierMaskFromFlags(event->modifierFlags()));
}

void VexoLimiterCocoaViewViewClass::drawRect(NSRect) {
    vexo::KeepAlive alive(this);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    checkUpdateModifiers(nullptr);
    // Each editor call may end in the layer being deleted (the host closing the editor), so
    // the link is read again after every one.
    auto editor = [this]() { return pview != nullptr ? pview->gui : nullptr; };
    if (editor() != nullptr) {
        pview->idleTick();  // drawing also advances the editor's clock
        // A paint that asks for another (through windowUpdate) gets exactly one more.
        for (int paints = 0; paints < 2 && editor() != nullptr && pview->needsRepaint; ++paints) {
            pview->needsRepaint = false;
            editor()->paint();
        }
        void* pixels = nullptr;
        int width = 0, height = 0, stride = 0;
        if (editor() != nullptr && editor()->getBitmap(&pixels, &width, &height, &stride)) {
            // An empty bitmap (the editor's fallback) draws nothing and leaves the frame alone.
            if (CGImageRef image = vexo::createEditorBitmapImage(pixels, width, height, stride)) {
                if (NSGraphicsContext* graphics = NSGraphicsContext::currentContext()) {
                    auto* context = static_cast<CGContextRef>(graphics->graphicsPort());
                    CGContextSaveGState(context);
                    vexo::drawEditorBitmapImage(context, image, bounds().origin, width, height);
                    CGContextRestoreGState(context);
                }
                CGImageRelease(image);
                const NSSize size = frame().size;
                if (size.width != width || size.height != height) setFrameSize(NSMakeSize(width, height));
            }
        }
    }
    checkUpdateModifiers(nullptr);
}

void VexoLimiterCocoaViewViewClass::setCursor(int kind) {
    if (NSCursor* cursor = vexo::systemCursorForKind(kind)) cursor->set();
}

void VexoLimiterCocoaViewViewClass::setCursorImage(const char* pixels, int width, int height, int offsetX,
                                                   int offsetY) {
    cursorCache_.setCursorImage(pixels, width, height, offsetX, offsetY);
}

VexoLimiterCocoaViewHelperViewClass* VexoLimiterCocoaViewHelperViewClass::init() {
    cursorCache_.clear();
    return this;
}

void VexoLimiterCocoaViewHelperViewClass::setCursorImage(const char* pixels, int width, int height,
                                                         int offsetX, int offsetY) {
    cursorCache_.setCursorImage(pixels, width, height, offsetX, offsetY);
}

void VexoLimiterCocoaViewHelperViewClass::dealloc() {
    cursorCache_.clear();
    NSObject::dealloc();
}
