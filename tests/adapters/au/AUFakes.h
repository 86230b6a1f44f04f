// Plug-ins for the units under test: fakes of one kind, each made from the kind's current
// configuration, the last one made kept for the test to inspect.
#pragma once

#include "FakePlugin.h"

namespace vexo::testing {

template <class Fake = FakePlugin>
struct Fakes {
    static inline FakeConfig config;
    static inline Fake* last = nullptr;
    static PluginInterface* make() { return last = new Fake(config); }
    // Every test starts from the default configuration: the tests of an executable share it.
    static void reset() {
        config = FakeConfig{};
        last = nullptr;
    }
};

}  // namespace vexo::testing
