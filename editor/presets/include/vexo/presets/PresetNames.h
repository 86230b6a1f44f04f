// Preset and folder names come from the script and may come from the user: they must name
// something inside the preset folder, never a path of their own.
#pragma once

#include <string_view>

namespace vexo::presets {

// True when `name` stays below the folder it is joined to: it does not begin with '/' and has no
// ".." component, where both '/' and '\\' separate components ("..." and "a..b" are plain names).
bool isContainedName(std::string_view name);

}  // namespace vexo::presets
