// The VST3 editor view: attaching the editor and its Cocoa view layer to the host's NSView, the
// host's key and wheel calls, and tearing both down again.
#include "VST3WrapperView.h"

#include <cstring>
#include <new>

#include "vexo/PluginGuiInterface.h"

namespace vexo::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Used by attached when the session cannot tell the editor's size.
constexpr int32 kFallbackWidth = 400;
constexpr int32 kFallbackHeight = 300;

// A null type matches nothing, which spares the callers their own test.
bool typeIs(FIDString type, const char* name) { return type != nullptr && std::strcmp(type, name) == 0; }

}  // namespace

IPlugView* createVst3EditorView(VST3WrapperEffect& component) {
    auto* view = new (std::nothrow) VST3WrapperView(&component);
    if (view == nullptr) return nullptr;
    if (!component.viewOpened(view)) {
        // The view is not in the component's list, so its pointer is cleared first. Its destructor
        // then skips viewClosed when the reference is released.
        view->componentGone();
        view->release();
        return nullptr;
    }
    return view;
}

VST3WrapperView::VST3WrapperView(VST3WrapperEffect* owner) : component(owner) {}

VST3WrapperView::~VST3WrapperView() {
    // Closes the editor if the host released the view without removing it.
    removed();
    // Null once the component has gone, so a view that outlives it touches nothing of it.
    if (component != nullptr) component->viewClosed(this);
}

tresult VST3WrapperView::isPlatformTypeSupported(FIDString type) {
    if (typeIs(type, "NSView")) return kResultTrue;
    if (typeIs(type, "HIView")) return kResultFalse;
    // attached accepts only kResultTrue, so this answer refuses a type just as kResultFalse does.
    return kNotImplemented;
}

tresult VST3WrapperView::attached(void* parent, FIDString type) {
    if (isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    // Attaching twice first closes the earlier session.
    removed();
    // The editor's natives reach the plug-in unchecked: no plug-in, no editor.
    PluginInterface* plugin = component != nullptr ? component->getPlugin() : nullptr;
    if (parent == nullptr || plugin == nullptr) return kResultFalse;
    PluginGuiInterface* gui = component->createGui();
    if (gui == nullptr) return kResultFalse;
    // The session works with the component's plug-in and dirty flag, so it must be closed before
    // either is destroyed.
    session.open(gui, plugin, &component->guiDirtyFlag());

    int32_t width = 0, height = 0;
    if (!session.size(width, height)) {
        width = kFallbackWidth;
        height = kFallbackHeight;
    }
    // The size is stored before the host is asked to resize, and the editor attaches only
    // afterwards.
    rect = ViewRect{0, 0, width, height};
    if (plugFrame != nullptr) plugFrame->resizeView(this, &rect);
    // A host may remove the view from inside resizeView.
    if (!session.attach(parent)) {
        removed();
        return kResultFalse;
    }
    // The base class records the parent only once the editor is really attached.
    return CPluginView::attached(parent, type);
}

tresult VST3WrapperView::removed() {
    // Reached from the host, attached, componentGone and the destructor, so it may run with no
    // session open.
    session.close();
    return CPluginView::removed();
}

void VST3WrapperView::componentGone() {
    // The session closes while the component's dirty flag still exists; only then is the pointer
    // dropped.
    removed();
    component = nullptr;
}

tresult VST3WrapperView::onKeyDown(char16 key, int16 keyCode, int16) {
    // Only the low byte of the key code is passed on: 0x0141 arrives as 0x41. A key the editor
    // does not use returns kResultFalse, which leaves it to the host.
    return session.keyDown(keyCode & 0xFF, key) ? kResultTrue : kResultFalse;
}

tresult VST3WrapperView::onKeyUp(char16, int16 keyCode, int16) {
    return session.keyUp(keyCode & 0xFF) ? kResultTrue : kResultFalse;
}

tresult VST3WrapperView::onWheel(float distance) {
    return session.wheel(distance) ? kResultTrue : kResultFalse;
}

// Focus changes are not forwarded to the session.
tresult VST3WrapperView::onFocus(TBool) { return kResultFalse; }

int32_t VST3WrapperView::setModal(bool modal) {
    session.setModal(modal);
    return 0;
}

void VST3WrapperView::windowUpdate() { session.windowUpdate(); }

void VST3WrapperView::setCursor(int32_t kind) { session.setCursor(kind); }

void VST3WrapperView::setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                                     int32_t offsetY) {
    session.setCursorImage(pixels, width, height, offsetX, offsetY);
}

}  // namespace vexo::vst3
