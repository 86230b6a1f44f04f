// The Cocoa view layer: the editor's life inside the host's view, its window services and the
// idle clock that advances it in 16 ms steps.
#include "vexo/ToolkitViewCocoa.h"

#include "carbon/Timer.h"
#include "vexo/CocoaEditorView.h"
#include "vexo/PluginGuiInterface.h"
#include "vexo/PluginInterface.h"

namespace vexo {
namespace {

constexpr uint32_t kStepMs = 16;
constexpr int32_t kMaxSteps = 2;
constexpr int32_t kFallbackWidth = 640;
constexpr int32_t kFallbackHeight = 360;

}  // namespace

uint32_t millisecondClock() {
    UnsignedWide us{};
    Microseconds(&us);
    return static_cast<uint32_t>(((static_cast<uint64_t>(us.hi) << 32) | us.lo) / 1000);
}

ToolkitViewCocoa::ToolkitViewCocoa(PluginGuiInterface* editor, PluginInterface* owner)
    : gui(editor),
      plugin(owner),
      lastTickMs(millisecondClock()),
      pluginExt(dynamic_cast<PluginInterfaceExt*>(owner)) {
    if (gui == nullptr) return;
    gui->open(plugin, this);
    gui->paint();
    void* pixels = nullptr;
    int w = 0, h = 0, stride = 0;
    if (gui->getBitmap(&pixels, &w, &h, &stride) && pixels != nullptr && w > 0 && h > 0 && stride > 0) {
        width = w;
        height = h;
    }
}

ToolkitViewCocoa::~ToolkitViewCocoa() {
    detach();
    if (ownsGui && gui != nullptr) {
        PluginGuiInterface* editor = gui;
        gui = nullptr;
        editor->destroy();
    }
    if (ownerRef != nullptr) *ownerRef = nullptr;
}

bool ToolkitViewCocoa::attach(void* parentView) {
    if (view != nullptr) detach();
    if (parentView == nullptr) return false;
    NSApplicationLoad();
    auto* pool = new NSAutoreleasePool();
    auto* created = new VexoLimiterCocoaViewViewClass();
    created->initWithPView(this);
    created->autorelease();
    view = created;
    static_cast<NSView*>(parentView)->addSubview(created);
    // From here the parent's reference keeps the view (the owner adds its own with retainView).
    // A parent that refused it lets the pool free it, which clears view.
    if (view != nullptr) view->setFocus1(YES);
    windowUpdate();
    pool->release();
    return view != nullptr;
}

void ToolkitViewCocoa::detach() {
    // The view's deallocation during the detach must never delete this object.
    const bool keep = deleteWithView;
    deleteWithView = false;
    if (view != nullptr) {
        NSApplicationLoad();
        auto* pool = new NSAutoreleasePool();
        VexoLimiterCocoaViewViewClass* detached = view;
        detached->retain();  // until the end of the detach, whoever else lets go
        detached->pviewDeleted(this);
        detached->setFocus1(NO);
        detached->removeFromSuperview();
        view = nullptr;
        for (; viewRetains > 0; --viewRetains) detached->release();
        detached->release();
        pool->release();
    }
    deleteWithView = keep;
}

void ToolkitViewCocoa::retainView() {
    if (view == nullptr) return;
    view->retain();
    ++viewRetains;
}

void ToolkitViewCocoa::releaseView() {
    if (view == nullptr || viewRetains == 0) return;
    --viewRetains;
    view->release();  // may deallocate the view, which clears view
}

void ToolkitViewCocoa::setPosition(int32_t x, int32_t y) {
    if (view != nullptr) view->setFrame(NSMakeRect(x, y, width, height));
}

int32_t ToolkitViewCocoa::getWidth() { return width > 0 ? width : kFallbackWidth; }
int32_t ToolkitViewCocoa::getHeight() { return height > 0 ? height : kFallbackHeight; }

void ToolkitViewCocoa::windowUpdate() {
    needsUpdate = true;
    needsRepaint = true;
}

void ToolkitViewCocoa::flushRedraw() {
    if (view == nullptr || !needsUpdate) return;
    needsUpdate = false;
    view->setNeedsDisplay(YES);
}

void ToolkitViewCocoa::setCursor(int32_t kind) {
    if (view != nullptr) view->setCursor(kind);
}

void ToolkitViewCocoa::setCursorImage(const char* pixels, int32_t w, int32_t h, int32_t offsetX,
                                      int32_t offsetY) {
    if (view != nullptr) view->setCursorImage(pixels, w, h, offsetX, offsetY);
}

int32_t ToolkitViewCocoa::setModal(bool modal) {
    if (modal) {
        pushModal();
        focus();
    } else {
        popModal();
        unfocus();
    }
    return 0;
}

void ToolkitViewCocoa::focus() {
    if (view != nullptr) view->setFocus1(YES);
}

void ToolkitViewCocoa::unfocus() {
    if (view != nullptr) view->setFocus1(NO);
}

void ToolkitViewCocoa::pushModal() { ++modalDepth; }

int32_t ToolkitViewCocoa::popModal() {
    if (modalDepth > 0) --modalDepth;
    return modalDepth;
}

// A stall or a clock jump (either way) runs two steps and leaves the clock caught up exactly;
// the difference is taken modulo 2^32, so the clock's wrap is an ordinary 16 ms.
int32_t ToolkitViewCocoa::idleTick() {
    const uint32_t now = millisecondClock();
    int32_t steps = static_cast<int32_t>(now - lastTickMs) / static_cast<int32_t>(kStepMs);
    if (steps > kMaxSteps || steps < 0) {
        lastTickMs = now - kMaxSteps * kStepMs;
        steps = kMaxSteps;
    }
    for (int32_t i = 0; i < steps; ++i) {
        step();
        lastTickMs += kStepMs;
    }
    return steps;
}

// The refresh flag is taken with an exchange: a change the audio thread flags after the
// exchange stays flagged for the next step.
void stepEditor(PluginGuiInterface& gui, PluginInterfaceExt* queue, std::atomic<bool>* refreshFlag) {
    if (refreshFlag != nullptr && refreshFlag->exchange(false, std::memory_order_acq_rel)) {
        gui.updateParams();
        if (queue != nullptr) {
            const int32_t count = queue->getChangedParameterCount();
            const int32_t* indices = queue->getChangedParameters();
            for (int32_t i = 0; indices != nullptr && i < count; ++i) gui.updateSingleParam(indices[i]);
            queue->clearChangedParameters();
        }
    }
    gui.tick();
}

void ToolkitViewCocoa::step() {
    if (gui != nullptr) stepEditor(*gui, pluginExt, guiDirty);
}

}  // namespace vexo
