// The built VST2 module, loaded with dlopen as a host loads it, allocates nothing on a fresh
// audio thread, not even for its first host automation there. Every C-level allocation is
// counted (CountedMalloc.h), glibc's own for a module's thread-local storage included.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "BuiltModule.h"
#include "CountedMalloc.h"

namespace vst2test {
namespace {

// A host that answers without allocating, so that only the module's allocations are counted.
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == master::Version ? 2400 : 0;
}

TEST(Vst2ModuleAllocation, FirstAutomationOnAFreshAudioThreadAllocatesNothing) {
    Module module;
    ASSERT_NE(module.handle, nullptr) << dlerror();
    AEffect* e = module.entry("VSTPluginMain")(quietHost);
    ASSERT_NE(e, nullptr);
    Effect effect(e);
    effect.start(48000.0f, 512);

    std::vector<float> l(512, 0.5f), r(512, -0.5f), ol(512), orr(512);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    // Created after the module was loaded, as a host's audio threads are: its first automation
    // is its first touch of the adapter's per-thread echo guard.
    long allocations = -1;
    std::thread audio([&] {
        vexo::testing::countAllocationsOnThisThread(true);
        for (int block = 0; block < 4; ++block) {
            e->setParameter(e, block % 3, 0.3f + 0.1f * static_cast<float>(block));
            e->processReplacing(e, in, out, 512);
        }
        vexo::testing::countAllocationsOnThisThread(false);
        allocations = vexo::testing::countedAllocations();
    });
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_FLOAT_EQ(effect.parameter(0), 0.6f);
    EXPECT_FLOAT_EQ(effect.parameter(2), 0.5f);
}

}  // namespace
}  // namespace vst2test
