// The script class PluginPresets, through which GUI scripts keep presets:
//   PluginPresets(folderName, archiveHandle, archiveSize)   archive: a handle to zip bytes, or
//                                                           any handle with a size of 0 for none
//   systemPresets() -> [names]     userPresets() -> [names]
//   savePreset(file, blockHandle) -> bool                    deletePreset(file) -> bool
//   loadUserPreset(file) -> block  loadSystemPreset(file) -> block   (MemoryBlock handles that
//                                                           the script owns; size 0 when missing)
// Every instance owns its native preset store, which copies the archive bytes, so the handle
// may go as soon as the constructor returns.
#pragma once

#include "squirrel.h"

namespace vexo {

constexpr const char* kPluginPresetsClass = "PluginPresets";

// Creates the class and stores it in the root table under kPluginPresetsClass; the stack is
// left as found and an existing global of that name is replaced.
void registerPluginPresets(HSQUIRRELVM vm);

}  // namespace vexo
