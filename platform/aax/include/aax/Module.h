// The module functions behind a plug-in's exported ACF entry points, and the description callback
// that the plug-in itself defines.
#pragma once

#include "aax/ACF.h"
#include "aax/Description.h"

// Defined by the plug-in: describes its effects into the host's collection.
AAX_Result GetEffectDescriptions(AAX_ICollection* outCollection);

// Asks the host's unknown for its collection and describes the plug-in into it. The result is
// the description's AAX result (0 on success); ACF_E_NOINTERFACE when the host has no collection.
// ppPluginDefinition, when given, is set to null: the description lives in the host's collection.
ACFRESULT AAXRegisterPlugin(IACFUnknown* pUnkHost, IACFUnknown** ppPluginDefinition);
// Components are described inside the effect; nothing is registered separately.
ACFRESULT AAXRegisterComponent(IACFUnknown* pUnkHost, acfUInt32 index, IACFUnknown** ppComponentDefinition);
// The host creates the data model and GUI through the factory procedures, not through classes.
ACFRESULT AAXGetClassFactory(IACFUnknown* pUnkHost, const acfCLSID& clsid, const acfIID& iid, void** ppOut);
// ACF_OK when no data model or GUI of the module is alive, else ACF_FALSE.
ACFRESULT AAXCanUnloadNow(IACFUnknown* pUnkHost);
ACFRESULT AAXStartup(IACFUnknown* pUnkHost);
ACFRESULT AAXShutdown(IACFUnknown* pUnkHost);
ACFRESULT AAXGetSDKVersion(acfUInt64* oSDKVersion);

// The interface version of this stand-in, as ACFGetSDKVersion reports it.
inline constexpr acfUInt64 kAAX_SDK_VERSION = 0x0002040000000000ull;

// Types of the exported entry points, for hosts that look them up by name.
extern "C" {
typedef ACFRESULT (*ACFRegisterPluginProc)(IACFUnknown*, IACFUnknown**);
typedef ACFRESULT (*ACFRegisterComponentProc)(IACFUnknown*, acfUInt32, IACFUnknown**);
typedef ACFRESULT (*ACFGetClassFactoryProc)(IACFUnknown*, const acfCLSID&, const acfIID&, void**);
typedef ACFRESULT (*ACFCanUnloadNowProc)(IACFUnknown*);
typedef ACFRESULT (*ACFStartupProc)(IACFUnknown*);
typedef ACFRESULT (*ACFShutdownProc)(IACFUnknown*);
typedef ACFRESULT (*ACFGetSDKVersionProc)(acfUInt64*);
}
