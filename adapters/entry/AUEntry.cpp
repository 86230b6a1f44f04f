// The exported Audio Unit component entry, over the product's plug-in and its Cocoa editor view.
#include "AUEntry.h"

extern "C" __attribute__((visibility("default"))) ComponentResult VexoLimiterEntry(
    ComponentParameters* params, vexo::au::AUWrapper* storage) {
    return vexo::au::AUWrapper::entry(params, storage, vexo::createPluginInstance,
                                      &vexo::au::kCocoaViewLayer);
}
