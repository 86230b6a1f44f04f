// Parameter titles and step counts as the adapters hand them to hosts.
#include "common/HostParameters.h"

#include <cstdio>
#include <cstring>

namespace vexo::adapters {

// Derives what a host shows of a parameter from the names and texts the plug-in gives. The title
// is either the plug-in's own pointer or `fallback`, so the caller's buffer must outlive the use
// of the title.
const char* parameterTitle(PluginInterface& plugin, int32_t index, char (&fallback)[kParameterTitleSize]) {
    const char* title = plugin.getParameterName(index);
    if (title != nullptr && title[0] != 0) return title;
    std::snprintf(fallback, sizeof fallback, "Parameter %d", index + 1);
    return fallback;
}

int32_t parameterStepCount(PluginInterface& plugin, int32_t index) {
    // 0.4999 and 0.5 straddle the switch point. A parameter whose text changes at 0.3 instead
    // differs from `off` at 0.4999 and counts as continuous.
    static constexpr float kBelow[] = {0.0f, 0.25f, 0.4999f};
    static constexpr float kAbove[] = {0.5f, 0.75f, 1.0f};
    char off[kParameterTextSize], on[kParameterTextSize], text[kParameterTextSize];
    auto textOf = [&](float value, char* into) {
        // Emptied first, so a call that writes nothing compares as an empty text and not as
        // leftover bytes.
        into[0] = 0;
        plugin.getParameterText(index, value, into);
        into[kParameterTextSize - 1] = 0;
    };
    textOf(kBelow[0], off);
    textOf(kAbove[0], on);
    if (std::strcmp(off, on) == 0) return 0;
    for (float v : kBelow) {
        textOf(v, text);
        if (std::strcmp(text, off) != 0) return 0;
    }
    for (float v : kAbove) {
        textOf(v, text);
        if (std::strcmp(text, on) != 0) return 0;
    }
    return 1;
}

}  // namespace vexo::adapters
