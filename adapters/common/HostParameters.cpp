// Parameter titles (and their fallback) as the adapters hand them to hosts.
#include "common/HostParameters.h"

#include <cstdio>

namespace vexo::adapters {

const char* parameterTitle(PluginInterface& plugin, int32_t index, char (&fallback)[kParameterTitleSize]) {
    const char* title = plugin.getParameterName(index);
    if (title != nullptr && title[0] != 0) return title;
    std::snprintf(fallback, sizeof fallback, "Parameter %d", index + 1);
    return fallback;
}

}  // namespace vexo::adapters
