// The AAX GUI: view creation through the view layer's factory, size and host-first mouse gestures.
// Reaches the view only through AaxEditorView, so tests can put their own views behind it.
#include "AaxWrapperGui.h"

#include "AaxWrapperParameters.h"

namespace vexo::aax {
namespace {

std::atomic<AaxEditorViewFactory> gViewFactory{nullptr};

}  // namespace

void setEditorViewFactory(AaxEditorViewFactory factory) { gViewFactory.store(factory); }

AAX_CEffectGUI* newAaxWrapperGui() {
    try {
        return new AaxWrapperGui();
    } catch (...) {
        return nullptr;
    }
}

AaxWrapperGui::~AaxWrapperGui() { DeleteViewContainer(); }

AAX_Result AaxWrapperGui::GetViewSize(AAX_Point* oEffectViewSize) const {
    if (oEffectViewSize == nullptr) return AAX_ERROR_NULL_OBJECT;
    *oEffectViewSize = cocoaView != nullptr ? AAX_Point(static_cast<float>(cocoaView->getHeight()),
                                                        static_cast<float>(cocoaView->getWidth()))
                                            : AAX_Point(0.0f, 0.0f);
    return AAX_SUCCESS;
}

void AaxWrapperGui::CreateViewContainer() {
    DeleteViewContainer();
    // The editor's natives reach the plug-in unchecked: no plug-in, no editor.
    auto* parameters = dynamic_cast<AaxWrapperParameters*>(GetEffectParameters());
    const AaxEditorViewFactory factory = gViewFactory.load();
    if (GetViewContainerType() != AAX_eViewContainer_Type_NSView || parameters == nullptr ||
        parameters->plugin == nullptr || factory == nullptr)
        return;
    const AaxEditorViewRequest request{parameters->plugin, &parameters->guiDirty, GetViewContainerPtr(), this,
                                       &cocoaView};
    try {
        cocoaView = factory(request);
    } catch (...) {
        cocoaView = nullptr;
    }
}

void AaxWrapperGui::DeleteViewContainer() {
    AaxEditorView* view = cocoaView;
    cocoaView = nullptr;
    delete view;
}

bool AaxWrapperGui::handleMouseInput(int32_t kind, int32_t x, int32_t y) {
    AAX_IViewContainer* container = GetViewContainer();
    auto* parameters = dynamic_cast<AaxWrapperParameters*>(GetEffectParameters());
    if (cocoaView == nullptr || container == nullptr || parameters == nullptr) return false;
    if (kind != MOUSE_INPUT_DOWN && kind != MOUSE_INPUT_DRAG && kind != MOUSE_INPUT_UP) return false;
    // An index the host does not know (none under the point, or one a script made up) stays the
    // editor's: the host never sees a gesture without a parameter identifier.
    const char* id = parameters->parameterId(cocoaView->paramAt(x, y));
    if (*id == '\0') return false;
    uint32_t modifiers = 0;
    container->GetModifiers(&modifiers);
    // The host may close the window from inside its handler: nothing of the view is used after.
    AAX_Result result;
    switch (kind) {
        case MOUSE_INPUT_DOWN: result = container->HandleParameterMouseDown(id, modifiers); break;
        case MOUSE_INPUT_DRAG: result = container->HandleParameterMouseDrag(id, modifiers); break;
        default: result = container->HandleParameterMouseUp(id, modifiers); break;
    }
    return result == AAX_SUCCESS;
}

}  // namespace vexo::aax
