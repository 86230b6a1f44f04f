// The GUI object of one plug-in instance: the interface the host calls, and the base class that
// finds the instance's data model and the host's view container for the plug-in's own view.
#pragma once

#include "aax/ACF.h"
#include "aax/EffectParameters.h"
#include "aax/HostInterfaces.h"
#include "aax/Types.h"

class AAX_IEffectGUI {
public:
    virtual ~AAX_IEffectGUI() {}
    virtual AAX_Result Initialize(IACFUnknown* iController) = 0;
    virtual AAX_Result Uninitialize() = 0;
    virtual AAX_Result NotificationReceived(AAX_CTypeID inNotificationType, const void* inNotificationData,
                                            uint32_t inNotificationDataSize) = 0;
    // A container to draw into, or null when the host closes the window.
    virtual AAX_Result SetViewContainer(IACFUnknown* iViewContainer) = 0;
    virtual AAX_Result GetViewSize(AAX_Point* oEffectViewSize) const = 0;
    virtual AAX_Result Draw(AAX_Rect* iDrawRect) = 0;
    virtual AAX_Result TimerWakeup() = 0;
    virtual AAX_Result ParameterUpdated(AAX_CParamID inParamID) = 0;
};

class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
    AAX_CEffectGUI();
    ~AAX_CEffectGUI() override;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    AAX_Result Initialize(IACFUnknown* iController) override;
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived(AAX_CTypeID inNotificationType, const void* inNotificationData,
                                    uint32_t inNotificationDataSize) override;
    AAX_Result SetViewContainer(IACFUnknown* iViewContainer) override;
    AAX_Result GetViewSize(AAX_Point* oEffectViewSize) const override;
    AAX_Result Draw(AAX_Rect* iDrawRect) override;
    AAX_Result TimerWakeup() override;
    AAX_Result ParameterUpdated(AAX_CParamID inParamID) override;

protected:
    virtual void CreateViewContents() = 0;
    virtual void CreateViewContainer() = 0;
    virtual void DeleteViewContainer() = 0;

    AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
    AAX_EViewContainer_Type GetViewContainerType();
    void* GetViewContainerPtr();
    AAX_IEffectParameters* GetEffectParameters() { return mEffectParameters; }
    const AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
    AAX_IController* GetController() { return mController; }

private:
    AAX_IController* mController = nullptr;
    AAX_IEffectParameters* mEffectParameters = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
};

// The GUI factory a plug-in registers as procedure kAAX_ProcPtrID_Create_EffectGUI.
typedef AAX_CEffectGUI* (*AAX_CCreateEffectGUIProc)();
