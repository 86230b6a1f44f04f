// Where the AAX adapter gets its plug-in objects: the plug-in factory, or one a test puts in its place.
#pragma once

#include "vexo/PluginInterface.h"

namespace vexo::aax {

using PluginFactoryFunction = PluginInterface* (*)();

// Makes a plug-in through the current factory (createPluginInstance unless replaced). Null when
// the factory fails or throws: callers treat that as a host out of memory.
PluginInterface* makePlugin();

// Replaces the factory for the whole process while it lives; tests use it to record what the
// adapter does with a plug-in. Not for production code: nothing else changes behaviour.
class ScopedPluginFactory {
public:
    explicit ScopedPluginFactory(PluginFactoryFunction factory);
    ~ScopedPluginFactory();
    ScopedPluginFactory(const ScopedPluginFactory&) = delete;
    ScopedPluginFactory& operator=(const ScopedPluginFactory&) = delete;

private:
    PluginFactoryFunction previous;
};

}  // namespace vexo::aax
