// The bundle's AAX entry points: the ACF exports a host looks up, which forward to the module
// functions, whose registration step describes the effect.
#pragma once

#include "aax/Module.h"

extern "C" {
ACFRESULT ACFRegisterPlugin(IACFUnknown* pUnkHost, IACFUnknown** ppPluginDefinition);
ACFRESULT ACFRegisterComponent(IACFUnknown* pUnkHost, acfUInt32 index, IACFUnknown** ppComponentDefinition);
ACFRESULT ACFGetClassFactory(IACFUnknown* pUnkHost, const acfCLSID& clsid, const acfIID& iid, void** ppOut);
ACFRESULT ACFCanUnloadNow(IACFUnknown* pUnkHost);
ACFRESULT ACFStartup(IACFUnknown* pUnkHost);
ACFRESULT ACFShutdown(IACFUnknown* pUnkHost);
ACFRESULT ACFGetSDKVersion(acfUInt64* oSDKVersion);
}
