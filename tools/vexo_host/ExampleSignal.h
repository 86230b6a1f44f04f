// The built-in example: loud transients over a steady tone, generated in code.
#pragma once

#include <memory>

#include "Render.h"

namespace vexo::host {

constexpr double kExampleRate = 44100.0;
constexpr int kExampleChannels = 2;
constexpr int64_t kExampleFrames = 4 * 44100;

std::unique_ptr<AudioSource> createExampleSource();

}  // namespace vexo::host
