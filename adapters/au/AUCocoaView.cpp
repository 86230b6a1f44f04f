// The Audio Unit editor view's life, timer, drawing and window services, its bridge, and the
// process-wide list of open views through which a dying adapter reaches them.
#include "AUCocoaView.h"

#include <algorithm>
#include <vector>

#include "AUWrapper.h"
#include "corefoundation/CFDate.h"
#include "vexo/CocoaEditorView.h"
#include "vexo/CocoaEvents.h"
#include "vexo/CocoaKeepAlive.h"
#include "vexo/EditorBitmapImage.h"
#include "vexo/PluginGuiInterface.h"
#include "vexo/ToolkitViewCocoa.h"

using vexo::au::AUWrapper;

namespace {

// Mouse entered and exited, moved, active in the key window, over the editor's rectangle.
constexpr NSTrackingAreaOptions kTrackingOptions =
    NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingActiveInKeyWindow;
static_assert(kTrackingOptions == 0x23);

// The open views in order of creation, not retained. Made when the bundle loads; a view that
// goes after the list has been destroyed at exit finds it gone and leaves it alone.
struct ViewList {
    std::recursive_mutex mutex;
    std::vector<VexoLimiterCocoaView*> views;
    ~ViewList() { gone = true; }
    static inline bool gone = false;
};
ViewList viewList;

void addView(VexoLimiterCocoaView* view) {
    if (ViewList::gone) return;
    std::lock_guard<std::recursive_mutex> lock(viewList.mutex);
    viewList.views.push_back(view);
}

void removeView(VexoLimiterCocoaView* view) {
    if (ViewList::gone) return;
    std::lock_guard<std::recursive_mutex> lock(viewList.mutex);
    auto& v = viewList.views;
    v.erase(std::remove(v.begin(), v.end(), view), v.end());
}

}  // namespace

namespace vexo::au {

int32_t OSInterfaceBridge::setModal(bool modal) { return view_->setModal(modal ? YES : NO); }
void OSInterfaceBridge::windowUpdate() { view_->windowUpdate(); }
void OSInterfaceBridge::setCursor(int32_t kind) { view_->setCursor(kind); }
void OSInterfaceBridge::setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                                       int32_t offsetY) {
    view_->setCursorImage(pixels, width, height, offsetX, offsetY);
}

void viewsAdapterCreated() {
    bool none = true;
    if (!ViewList::gone) {
        std::lock_guard<std::recursive_mutex> lock(viewList.mutex);
        none = viewList.views.empty();
    }
    if (none) NSApplicationLoad();
}

// Each view still in the list when its turn comes: a view that an earlier one's editor took
// away is skipped.
void viewsAdapterDestroyed(AUWrapper& adapter) {
    if (ViewList::gone) return;
    std::lock_guard<std::recursive_mutex> lock(viewList.mutex);
    const std::vector<VexoLimiterCocoaView*> views = viewList.views;
    for (VexoLimiterCocoaView* view : views)
        if (std::find(viewList.views.begin(), viewList.views.end(), view) != viewList.views.end())
            view->wrapperDeleted(&adapter);
}

}  // namespace vexo::au

VexoLimiterCocoaView* VexoLimiterCocoaView::initWithPlugin(vexo::PluginInterface* plugin,
                                                           AUWrapper* adapter) {
    wrapper = adapter;
    osi = new vexo::au::OSInterfaceBridge(this);
    thisdsp = plugin;
    changed = dynamic_cast<vexo::PluginInterfaceExt*>(plugin);
    const vexo::au::AUViewLayer* layer = adapter != nullptr ? adapter->viewLayer() : nullptr;
    int width = 0, height = 0;
    if (plugin != nullptr && layer != nullptr && layer->makeGui != nullptr) gui = layer->makeGui();
    if (gui != nullptr) {
        gui->open(plugin, osi);
        gui->paint();
        if (!gui->getBitmap(nullptr, &width, &height, nullptr) || width < 0 || height < 0) width = height = 0;
    }
    needsUpdate = true;
    needsRepaint = true;
    vexo::frameEditorView(this, width, height, kTrackingOptions);
    leftMouseIsRightMouse = false;
    cursorCache_.clear();
    addView(this);
    return this;
}

void VexoLimiterCocoaView::closeEditor() {
    if (vexo::PluginGuiInterface* editor = gui) {
        gui = nullptr;
        editor->destroy();
    }
    thisdsp = nullptr;
    changed = nullptr;
    // The cached cursor was keyed on pixels of the editor: another editor's image may come to
    // lie at the same address.
    cursorCache_.clear();
}

void VexoLimiterCocoaView::wrapperDeleted(AUWrapper* adapter) {
    vexo::KeepAlive alive(this);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (adapter == nullptr || wrapper != adapter) return;
    wrapper = nullptr;
    // Nothing is left to tick, and the timer's hold on the view would keep it alive.
    tickTimer.stop();
    closeEditor();
}

void VexoLimiterCocoaView::dealloc() {
    removeView(this);
    closeEditor();
    tickTimer.stop();
    delete osi;
    osi = nullptr;
    NSView::dealloc();
}

void VexoLimiterCocoaView::viewDidMoveToWindow() {
    NSView::viewDidMoveToWindow();
    vexo::KeepAlive alive(this);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    tickTimer.stop();
    NSWindow* w = window();
    if (w == nullptr) return;
    w->setAcceptsMouseMovedEvents(YES);
    clock.reset();
    if (wrapper == nullptr) return;  // cut off from its adapter: nothing to tick
    tickTimer.start(this, &VexoLimiterCocoaView::tick);
}

void VexoLimiterCocoaView::step() { vexo::stepEditor(*gui, changed, &wrapper->editorRefreshFlag()); }

void VexoLimiterCocoaView::tick(NSTimer*) {
    vexo::KeepAlive alive(this);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!live()) return;
    const int steps = clock.advance(CFAbsoluteTimeGetCurrent());
    for (int i = 0; i < steps && live(); ++i) step();
    if (needsUpdate) {
        needsUpdate = false;
        setNeedsDisplay(YES);
    }
}

void VexoLimiterCocoaView::drawRect(NSRect) {
    vexo::KeepAlive alive(this);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!live()) return;
    if (needsRepaint) {
        needsRepaint = false;
        gui->paint();
        if (!live()) return;
    }
    void* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    if (!gui->getBitmap(&pixels, &width, &height, &stride)) return;
    // An empty bitmap (the editor's fallback) draws nothing.
    CGImageRef image = vexo::createEditorBitmapImage(pixels, width, height, stride);
    if (image == nullptr) return;
    if (NSGraphicsContext* graphics = NSGraphicsContext::currentContext())
        vexo::drawEditorBitmapImage(static_cast<CGContextRef>(graphics->graphicsPort()), image,
                                    bounds().origin, width, height);
    CGImageRelease(image);
}

int32_t VexoLimiterCocoaView::setModal(BOOL modal) {
    if (NSWindow* w = window()) w->makeFirstResponder(modal ? this : nullptr);
    return 0;
}

void VexoLimiterCocoaView::windowUpdate() {
    needsUpdate = true;
    needsRepaint = true;
}

void VexoLimiterCocoaView::setCursor(int32_t kind) {
    if (NSCursor* cursor = vexo::au::auSystemCursorForKind(kind)) cursor->set();
}

void VexoLimiterCocoaView::setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                                          int32_t offsetY) {
    cursorCache_.setCursorImage(pixels, width, height, offsetX, offsetY);
}
