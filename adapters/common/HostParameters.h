// How the plug-in's parameters are presented to a host, the same in every format.
#pragma once

#include <algorithm>
#include <cmath>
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

// A host's normalised value as the plug-in takes it, clamped to 0..1. The plug-in stores what
// it is given, but its kinds and its state chunk know only that range: the decibel law squares
// the value, so -0.5 would sound like 0.5 and reload from a saved state as 0. False for NaN,
// which has no place on the range and is ignored. Any thread; no allocation.
inline bool normalizedFromHost(double value, float* normalized) {
    if (std::isnan(value)) return false;
    *normalized = static_cast<float>(std::clamp(value, 0.0, 1.0));
    return true;
}

}  // namespace vexo::adapters
