// The built VST3 bundle, loaded with dlopen as a host loads it, allocates nothing on a fresh
// audio thread, not even for its first parameter change. Every C-level allocation is counted,
// not only operator new: glibc's own allocations, such as a dlopen'ed module's thread-local
// storage on a thread's first touch, go to malloc directly.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CountedMalloc.h"
#include "vst3host/HostObjects.h"
#include "vst3host/Module.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vexo::vst3host::HostApplication;
using vexo::vst3host::Module;
using vexo::vst3host::ParameterChanges;
using vexo::vst3host::PluginInstance;

TEST(Vst3BundleAllocation, FirstParameterChangesOnAFreshAudioThreadAllocateNothing) {
    std::string error;
    auto module = Module::open(VEXO_VST3_BUNDLE, &error);
    ASSERT_NE(module, nullptr) << error;
    TUID cid;
    ASSERT_TRUE(module->firstAudioClass(cid));
    HostApplication host;
    auto plugin = PluginInstance::create(module->factory(), cid, &host, &error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->activateDefaultBuses();
    ASSERT_EQ(plugin->setupProcessing(48000.0, 512), kResultOk);
    ASSERT_EQ(plugin->setActive(true), kResultOk);

    std::vector<float> l(512, 0.5f), r(512, -0.5f), ol(512), orr(512);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    ParameterChanges threshold, release, bypass;
    threshold.add(0, 0, 0.5);
    release.add(2, 0, 0.3);
    bypass.add(plugin->bypassParameter(), 0, 1.0);
    ParameterChanges* blocks[] = {&threshold, nullptr, &release, &bypass, &threshold};

    // Created after the bundle was loaded, as a host's audio threads are: its first block with a
    // parameter change is its first touch of the adapter's per-thread state.
    long allocations = -1;
    bool processed = true;
    std::thread audio([&] {
        vexo::testing::countAllocationsOnThisThread(true);
        for (ParameterChanges* changes : blocks)
            processed = plugin->process(in, 2, out, 2, 512, changes) == kResultOk && processed;
        vexo::testing::countAllocationsOnThisThread(false);
        allocations = vexo::testing::countedAllocations();
    });
    audio.join();
    EXPECT_TRUE(processed);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(plugin->setActive(false), kResultOk);
}

}  // namespace
