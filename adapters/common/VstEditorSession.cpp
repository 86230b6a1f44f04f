// The VST views' open editor: building and tearing down the editor with its Cocoa view layer,
// and the host's key and wheel calls.
#include "common/VstEditorSession.h"

#include "vexo/PluginGuiInterface.h"
#include "vexo/ToolkitViewCocoa.h"

namespace vexo::adapters {

void VstEditorSession::open(PluginGuiInterface* editor, PluginInterface* plugin,
                            std::atomic<bool>* guiDirty) {
    close();
    ToolkitViewCocoa* made = nullptr;
    try {
        // Opens the editor on the plug-in with the layer as its window services and paints once.
        made = new ToolkitViewCocoa(editor, plugin);
    } catch (...) {
        editor->destroy();
        throw;
    }
    gui = editor;
    cocoaView = made;
    cocoaView->ownerRef = &cocoaView;
    cocoaView->guiDirty = guiDirty;
    cocoaView->ownsGui = false;  // destroyed in close, after the layer
    pendingFlush = true;
    wheelX = wheelY = 0;
}

bool VstEditorSession::attach(void* parent) {
    // Code run while the host was told the size (a resizeView, say) may have closed the editor.
    if (cocoaView == nullptr || !cocoaView->attach(parent)) {
        close();
        return false;
    }
    cocoaView->retainView();
    return true;
}

void VstEditorSession::close() {
    if (ToolkitViewCocoa* layer = cocoaView) {
        delete layer;  // detaches the NSView and clears cocoaView through ownerRef
        cocoaView = nullptr;
    }
    if (PluginGuiInterface* editor = gui) {
        gui = nullptr;
        editor->destroy();
    }
}

bool VstEditorSession::size(int32_t& width, int32_t& height) const {
    int w = 0, h = 0;
    if (gui == nullptr || !gui->getBitmap(nullptr, &w, &h, nullptr) || w < 1 || h < 1) return false;
    width = w;
    height = h;
    return true;
}

bool VstEditorSession::keyDown(int32_t vstKey, uint32_t character) {
    if (gui == nullptr) return false;
    const int32_t code = vstKeyToVirtualKey(vstKey);
    bool handled = gui->keyDown(code);
    char text[5];
    // The script's keyDown may have closed the editor.
    if (vstKeyText(code, character, rules.namedKeys, text) > 0 && gui != nullptr)
        handled = gui->textInput(text) || handled;
    redraw();
    return handled;
}

bool VstEditorSession::keyUp(int32_t vstKey) {
    if (gui == nullptr) return false;
    const bool handled = gui->keyUp(vstKeyToVirtualKey(vstKey));
    redraw();
    return handled;
}

bool VstEditorSession::wheel(float distance) {
    if (gui == nullptr) return false;
    const bool handled = gui->mouseWheel(wheelX, wheelY, 0.0f, distance) != 0;
    if (handled || rules.redrawUnhandledWheel) redraw();
    return handled;
}

void VstEditorSession::redraw() {
    if (cocoaView == nullptr) return;
    if (rules.repaintOnInput) cocoaView->windowUpdate();
    if (!pendingFlush) return;
    pendingFlush = false;
    cocoaView->needsUpdate = true;
    cocoaView->flushRedraw();
}

void VstEditorSession::windowUpdate() {
    pendingFlush = true;
    if (cocoaView != nullptr) cocoaView->windowUpdate();
}

void VstEditorSession::setModal(bool modal) {
    if (cocoaView != nullptr) cocoaView->setModal(modal);
}

void VstEditorSession::setCursor(int32_t kind) {
    if (cocoaView != nullptr) cocoaView->setCursor(kind);
}

void VstEditorSession::setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                                      int32_t offsetY) {
    if (cocoaView != nullptr) cocoaView->setCursorImage(pixels, width, height, offsetX, offsetY);
}

}  // namespace vexo::adapters
