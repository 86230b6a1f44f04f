// AAX_CEffectGUI: finds the instance's data model and hands the host's view container to the plug-in.
#include "aax/EffectGUI.h"

// Gives a plug-in's editor its base: the drawing, timer and update calls here do nothing but
// succeed. Initialize must find the data model before the contents are created; SetViewContainer
// then attaches the host's view or, given null, takes it away. Uninitialize removes a container
// that is still attached and drops the pointers. Construction and destruction keep the live-object
// count shared with the data model.
AAX_CEffectGUI::AAX_CEffectGUI() { aax_detail::objectCreated(); }
AAX_CEffectGUI::~AAX_CEffectGUI() { aax_detail::objectDestroyed(); }

AAX_Result AAX_CEffectGUI::Initialize(IACFUnknown* iController) {
    mController = AAX_QueryInterface<AAX_IController>(iController, IID_IAAXControllerV1);
    mEffectParameters = AAX_QueryInterface<AAX_IEffectParameters>(iController, IID_IAAXEffectParametersV1);
    // The controller may be missing, the data model may not; without it no contents are created.
    if (mEffectParameters == nullptr) return AAX_ERROR_NULL_OBJECT;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize() {
    if (mViewContainer != nullptr) {
        // Runs while the container and the data model are still set, so cleanup can use them.
        DeleteViewContainer();
        mViewContainer = nullptr;
    }
    mEffectParameters = nullptr;
    mController = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::NotificationReceived(AAX_CTypeID, const void*, uint32_t) { return AAX_SUCCESS; }

AAX_Result AAX_CEffectGUI::SetViewContainer(IACFUnknown* iViewContainer) {
    if (iViewContainer == nullptr) {
        if (mViewContainer != nullptr) DeleteViewContainer();
        mViewContainer = nullptr;
        return AAX_SUCCESS;
    }
    mViewContainer = AAX_QueryInterface<AAX_IViewContainer>(iViewContainer, IID_IAAXViewContainerV1);
    // An object without the container interface leaves the editor with no container.
    if (mViewContainer == nullptr) return AAX_ERROR_NULL_OBJECT;
    CreateViewContainer();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point* oEffectViewSize) const {
    if (oEffectViewSize == nullptr) return AAX_ERROR_NULL_OBJECT;
    *oEffectViewSize = AAX_Point(0.0f, 0.0f);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Draw(AAX_Rect*) { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::TimerWakeup() { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::ParameterUpdated(AAX_CParamID) { return AAX_SUCCESS; }

AAX_EViewContainer_Type AAX_CEffectGUI::GetViewContainerType() {
    return mViewContainer != nullptr ? static_cast<AAX_EViewContainer_Type>(mViewContainer->GetType())
                                     : AAX_eViewContainer_Type_NULL;
}

void* AAX_CEffectGUI::GetViewContainerPtr() {
    return mViewContainer != nullptr ? mViewContainer->GetPtr() : nullptr;
}
