// The AAX GUI: view creation through the view layer's factory, size and host-first mouse gestures.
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
    delete cocoaView;
    cocoaView = nullptr;
}

bool AaxWrapperGui::handleMouseInput(int32_t kind, int32_t x, int32_t y) {
    AAX_IViewContainer* container = GetViewContainer();
    auto* parameters = dynamic_cast<AaxWrapperParameters*>(GetEffectParameters());
    if (cocoaView == nullptr || container == nullptr || parameters == nullptr) return false;
    const int32_t index = cocoaView->paramAt(x, y);
    if (index < 0) return false;
    uint32_t modifiers = 0;
    container->GetModifiers(&modifiers);
    const char* id = parameters->parameterId(index);
    AAX_Result r;
    switch (kind) {
        case kMouseInputDown: r = container->HandleParameterMouseDown(id, modifiers); break;
        case kMouseInputDrag: r = container->HandleParameterMouseDrag(id, modifiers); break;
        case kMouseInputUp: r = container->HandleParameterMouseUp(id, modifiers); break;
        default: return false;
    }
    return r == AAX_SUCCESS;
}

}  // namespace vexo::aax
