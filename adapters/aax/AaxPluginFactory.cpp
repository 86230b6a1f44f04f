// The factory seam of the AAX adapter.
#include "AaxPluginFactory.h"

#include <atomic>

namespace vexo::aax {
namespace {

std::atomic<PluginFactoryFunction> gFactory{&createPluginInstance};

}  // namespace

PluginInterface* makePlugin() {
    try {
        return gFactory.load()();
    } catch (...) {
        return nullptr;
    }
}

ScopedPluginFactory::ScopedPluginFactory(PluginFactoryFunction factory)
    : previous(gFactory.exchange(factory)) {}
ScopedPluginFactory::~ScopedPluginFactory() { gFactory.store(previous); }

}  // namespace vexo::aax
