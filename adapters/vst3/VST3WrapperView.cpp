// The VST3 editor view: attaching the editor and its Cocoa view layer to the host's NSView, the
// host's key and wheel calls, and tearing both down again.
#include "VST3WrapperView.h"

#include <cstring>
#include <new>

#include "common/VstKeys.h"
#include "vexo/PluginGuiInterface.h"
#include "vexo/ToolkitViewCocoa.h"

namespace vexo::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int32 kFallbackWidth = 400;
constexpr int32 kFallbackHeight = 300;

bool typeIs(FIDString type, const char* name) { return type != nullptr && std::strcmp(type, name) == 0; }

}  // namespace

IPlugView* createVst3EditorView(VST3WrapperEffect& component) {
    auto* view = new (std::nothrow) VST3WrapperView(&component);
    if (view == nullptr) return nullptr;
    if (!component.viewOpened(view)) {
        view->componentGone();
        view->release();
        return nullptr;
    }
    return view;
}

VST3WrapperView::VST3WrapperView(VST3WrapperEffect* owner) : component(owner) {}

VST3WrapperView::~VST3WrapperView() {
    removed();
    if (component != nullptr) component->viewClosed(this);
}

tresult VST3WrapperView::isPlatformTypeSupported(FIDString type) {
    if (typeIs(type, "NSView")) return kResultTrue;
    if (typeIs(type, "HIView")) return kResultFalse;
    return kNotImplemented;
}

tresult VST3WrapperView::attached(void* parent, FIDString type) {
    if (isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    removed();
    // The editor's natives reach the plug-in unchecked: no plug-in, no editor.
    PluginInterface* plugin = component != nullptr ? component->getPlugin() : nullptr;
    if (parent == nullptr || plugin == nullptr) return kResultFalse;
    gui = component->createGui();
    if (gui == nullptr) return kResultFalse;
    cocoaView = new ToolkitViewCocoa(gui, plugin);
    cocoaView->ownerRef = &cocoaView;
    cocoaView->guiDirty = &component->guiDirtyFlag();
    cocoaView->ownsGui = false;  // destroyed here, after the layer
    pendingFlush = true;
    wheelX = wheelY = 0;

    int width = 0, height = 0;
    if (!gui->getBitmap(nullptr, &width, &height, nullptr) || width < 1 || height < 1) {
        width = kFallbackWidth;
        height = kFallbackHeight;
    }
    rect = ViewRect{0, 0, width, height};
    if (plugFrame != nullptr) plugFrame->resizeView(this, &rect);
    // A host may remove the view from inside resizeView.
    if (cocoaView == nullptr || !cocoaView->attach(parent)) {
        removed();
        return kResultFalse;
    }
    cocoaView->retainView();
    return CPluginView::attached(parent, type);
}

tresult VST3WrapperView::removed() {
    if (ToolkitViewCocoa* layer = cocoaView) {
        delete layer;  // detaches the NSView and clears cocoaView through ownerRef
        cocoaView = nullptr;
    }
    if (PluginGuiInterface* editor = gui) {
        gui = nullptr;
        editor->destroy();
    }
    return CPluginView::removed();
}

void VST3WrapperView::componentGone() {
    removed();
    component = nullptr;
}

tresult VST3WrapperView::onKeyDown(char16 key, int16 keyCode, int16) {
    if (gui == nullptr) return kResultFalse;
    const int32 code = adapters::vstKeyToVirtualKey(keyCode & 0xFF);
    bool handled = gui->keyDown(code);
    char text[5];
    if (adapters::vstKeyText(code, key, adapters::NamedKeyText::HostCharacter, text) > 0 && gui != nullptr)
        handled = gui->textInput(text) || handled;
    requestRedraw();
    return handled ? kResultTrue : kResultFalse;
}

tresult VST3WrapperView::onKeyUp(char16, int16 keyCode, int16) {
    if (gui == nullptr) return kResultFalse;
    const bool handled = gui->keyUp(adapters::vstKeyToVirtualKey(keyCode & 0xFF));
    requestRedraw();
    return handled ? kResultTrue : kResultFalse;
}

tresult VST3WrapperView::onWheel(float distance) {
    if (gui == nullptr) return kResultFalse;
    if (gui->mouseWheel(wheelX, wheelY, 0.0f, distance) == 0) return kResultFalse;
    requestRedraw();
    return kResultTrue;
}

tresult VST3WrapperView::onFocus(TBool) { return kResultFalse; }

void VST3WrapperView::requestRedraw() {
    if (cocoaView == nullptr) return;
    cocoaView->windowUpdate();
    if (!pendingFlush) return;
    pendingFlush = false;
    cocoaView->needsUpdate = true;
    cocoaView->flushRedraw();
}

int32_t VST3WrapperView::setModal(bool modal) {
    if (cocoaView != nullptr) cocoaView->setModal(modal);
    return 0;
}

void VST3WrapperView::windowUpdate() {
    pendingFlush = true;
    if (cocoaView != nullptr) cocoaView->windowUpdate();
}

void VST3WrapperView::setCursor(int32_t kind) {
    if (cocoaView != nullptr) cocoaView->setCursor(kind);
}

void VST3WrapperView::setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                                     int32_t offsetY) {
    if (cocoaView != nullptr) cocoaView->setCursorImage(pixels, width, height, offsetX, offsetY);
}

}  // namespace vexo::vst3
