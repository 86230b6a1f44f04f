// The containment rule for preset and folder names.
#include "vexo/presets/PresetNames.h"

namespace vexo::presets {

bool isContainedName(std::string_view name) {
    if (!name.empty() && name.front() == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace vexo::presets
