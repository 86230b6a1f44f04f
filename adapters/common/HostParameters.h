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

// 1 for a parameter that is a switch, 0 for a continuous one, so hosts show a toggle and store
// 0 or 1 instead of a fraction. A switch is told by its display text, the only thing the
// contract shows of a parameter's kind: two texts, the one below 0.5 and the one from 0.5 up
// (the toolkit's switch kind). Main thread.
int32_t parameterStepCount(PluginInterface& plugin, int32_t index);

}  // namespace vexo::adapters
