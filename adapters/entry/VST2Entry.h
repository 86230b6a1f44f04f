// The module's VST 2.4 entry points.
#pragma once

#include "vst2/AEffect.h"

extern "C" {
// Asks the host for its version; 0 gives null and creates nothing. Otherwise a new plug-in and a
// new effect on every call, whose record stays valid until the host sends effClose. Null also
// when memory runs out.
AEffect* VSTPluginMain(audioMasterCallback audioMaster);
// The older macOS entry name; the same as VSTPluginMain.
AEffect* main_macho(audioMasterCallback audioMaster);
}
