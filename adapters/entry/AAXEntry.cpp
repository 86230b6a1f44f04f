// The bundle's exported AAX entry points: the ACF functions a host looks up, which forward to
// the module functions, whose registration step reaches the effect-description callback. The
// bundle carries the view side: its description names the GUI object, and loading it installs
// the GUI objects' Cocoa view layer.
#include "AaxCocoaEditorView.h"
#include "AaxDescription.h"
#include "aax/Module.h"

#define VEXO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Before any entry point can run: a GUI object made at any time finds its views.
__attribute__((constructor)) void installEditorViews() {
    vexo::aax::setEditorViewFactory(vexo::aax::createCocoaEditorView);
}

}  // namespace

AAX_Result GetEffectDescriptions(AAX_ICollection* outCollection) {
    return vexo::aax::describeEffect(outCollection, vexo::aax::newAaxWrapperGui);
}

VEXO_EXPORT ACFRESULT ACFRegisterPlugin(IACFUnknown* pUnkHost, IACFUnknown** ppPluginDefinition) {
    return AAXRegisterPlugin(pUnkHost, ppPluginDefinition);
}

VEXO_EXPORT ACFRESULT ACFRegisterComponent(IACFUnknown* pUnkHost, acfUInt32 index,
                                           IACFUnknown** ppComponentDefinition) {
    return AAXRegisterComponent(pUnkHost, index, ppComponentDefinition);
}

VEXO_EXPORT ACFRESULT ACFGetClassFactory(IACFUnknown* pUnkHost, const acfCLSID& clsid, const acfIID& iid,
                                         void** ppOut) {
    return AAXGetClassFactory(pUnkHost, clsid, iid, ppOut);
}

VEXO_EXPORT ACFRESULT ACFCanUnloadNow(IACFUnknown* pUnkHost) { return AAXCanUnloadNow(pUnkHost); }
VEXO_EXPORT ACFRESULT ACFStartup(IACFUnknown* pUnkHost) { return AAXStartup(pUnkHost); }
VEXO_EXPORT ACFRESULT ACFShutdown(IACFUnknown* pUnkHost) { return AAXShutdown(pUnkHost); }
VEXO_EXPORT ACFRESULT ACFGetSDKVersion(acfUInt64* oSDKVersion) { return AAXGetSDKVersion(oSDKVersion); }
