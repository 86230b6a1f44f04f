// The module functions behind the exported ACF entry points.
#include "aax/Module.h"

#include "aax/EffectParameters.h"

// Registration asks the host for its collection interface and passes it to GetEffectDescriptions,
// whose result goes back to the host. The component and class factory calls hand out no object,
// and startup and shutdown only report success. Unloading is agreed to only while the count of
// live AAX_CEffectParameters objects is zero.
ACFRESULT AAXRegisterPlugin(IACFUnknown* pUnkHost, IACFUnknown** ppPluginDefinition) {
    if (ppPluginDefinition != nullptr) *ppPluginDefinition = nullptr;
    AAX_ICollection* collection = AAX_QueryInterface<AAX_ICollection>(pUnkHost, IID_IAAXCollectionV1);
    if (collection == nullptr) return ACF_E_NOINTERFACE;
    return GetEffectDescriptions(collection);
}

ACFRESULT AAXRegisterComponent(IACFUnknown*, acfUInt32, IACFUnknown** ppComponentDefinition) {
    // Success is reported without a component, so the output is cleared to keep the caller from
    // reading a stale pointer.
    if (ppComponentDefinition != nullptr) *ppComponentDefinition = nullptr;
    return ACF_OK;
}

ACFRESULT AAXGetClassFactory(IACFUnknown*, const acfCLSID&, const acfIID&, void** ppOut) {
    if (ppOut != nullptr) *ppOut = nullptr;
    return ACF_E_CLASSNOTREG;
}

ACFRESULT AAXCanUnloadNow(IACFUnknown*) {
    return AAX_CEffectParameters::LiveObjectCount() == 0 ? ACF_OK : ACF_FALSE;
}

ACFRESULT AAXStartup(IACFUnknown*) { return ACF_OK; }
ACFRESULT AAXShutdown(IACFUnknown*) { return ACF_OK; }

ACFRESULT AAXGetSDKVersion(acfUInt64* oSDKVersion) {
    if (oSDKVersion == nullptr) return ACF_E_POINTER;
    *oSDKVersion = kAAX_SDK_VERSION;
    return ACF_OK;
}
