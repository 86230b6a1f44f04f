// How the plug-in's parameters are presented to a host, the same in every format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexo/PluginInterface.h"

namespace vexo::adapters {

constexpr std::size_t kParameterTitleSize = 32;

// The parameter's display name; "Parameter N" (N from 1) in `fallback` when the plug-in gives
// none, because hosts refuse or hide parameters without a title. Main thread.
const char* parameterTitle(PluginInterface& plugin, int32_t index, char (&fallback)[kParameterTitleSize]);

}  // namespace vexo::adapters
