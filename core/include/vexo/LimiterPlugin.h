// The concrete plug-in class that the factory makes: the final layer over the limiter.
#pragma once

#include "vexo/AudioPluginFinal.h"
#include "vexo/PluginDSP.h"

namespace vexo {

extern template class AudioPluginFinal<PluginDSP>;
using LimiterPlugin = AudioPluginFinal<PluginDSP>;

}  // namespace vexo
