// The AAX editor's view: the editor object and its Cocoa view layer made, wired to the instance
// and attached to the host's NSView, following the view layer's owner contract.
#include "AaxCocoaEditorView.h"

#include <memory>
#include <new>

#include "vexo/PluginGuiInterface.h"
#include "vexo/ToolkitViewCocoa.h"

namespace vexo::aax {

AaxCocoaEditorView::AaxCocoaEditorView(ToolkitViewCocoa* layer, AaxEditorView** owner) noexcept
    : cocoaView(layer), ownerRef(owner) {
    cocoaView->ownerRef = &cocoaView;
}

AaxCocoaEditorView::~AaxCocoaEditorView() {
    delete cocoaView;  // detaches the NSView and destroys the editor
    if (ownerRef != nullptr && *ownerRef == this) *ownerRef = nullptr;
}

void AaxCocoaEditorView::attach(const AaxEditorViewRequest& request) {
    cocoaView->guiDirty = request.guiDirty;
    cocoaView->mouseDelegate = request.mouseDelegate;
    // Only NSView containers reach the view layer, so the owner's reference is always taken (a
    // parent that could not take the view leaves nothing to retain).
    cocoaView->attach(request.parentView);
    cocoaView->retainView();
}

int32_t AaxCocoaEditorView::getWidth() { return cocoaView->getWidth(); }
int32_t AaxCocoaEditorView::getHeight() { return cocoaView->getHeight(); }

int32_t AaxCocoaEditorView::paramAt(int32_t x, int32_t y) {
    return cocoaView->gui != nullptr ? cocoaView->gui->paramAt(x, y) : -1;
}

AaxEditorView* makeCocoaEditorView(const AaxEditorViewRequest& request, AaxEditorFactory newGui) {
    if (newGui == nullptr || request.plugin == nullptr) return nullptr;
    std::unique_ptr<AaxCocoaEditorView> view;
    try {
        PluginGuiInterface* editor = newGui();
        if (editor == nullptr) return nullptr;
        // Opens the editor on the plug-in with the layer as its window services, paints once and
        // learns the size.
        auto* layer = new (std::nothrow) ToolkitViewCocoa(editor, request.plugin);
        if (layer == nullptr) {
            editor->destroy();
            return nullptr;
        }
        view.reset(new (std::nothrow) AaxCocoaEditorView(layer, request.ownerRef));
        if (view == nullptr) {
            delete layer;  // and with it the editor
            return nullptr;
        }
        view->attach(request);
    } catch (...) {
        return nullptr;  // the view, if made, took the layer and the editor with it
    }
    return view.release();
}

AaxEditorView* createCocoaEditorView(const AaxEditorViewRequest& request) {
    return makeCocoaEditorView(request, newPluginGui);
}

}  // namespace vexo::aax
