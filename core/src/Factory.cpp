// The plug-in factories: the internal one and the bundle's C export for outside loaders.
#include <new>

#include "vexo/LimiterPlugin.h"

namespace vexo {

template class AudioPluginFinal<PluginDSP>;

PluginInterface* createPluginInstance() {
    // new frees the memory itself when the constructor throws; the failure propagates.
    return new AudioPluginFinal<PluginDSP>();
}

}  // namespace vexo

extern "C" vexo::PluginInterface* createToolkitPlugin() {
    try {
        return vexo::createPluginInstance();
    } catch (...) {
        return nullptr;
    }
}
