// The VST2 adapter from two threads at once: the echo guard is per thread, and the editor flag
// and the audio path share nothing unsafely. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "FakePlugin.h"
#include "ScriptedHost.h"
#include "VST2WrapperEffect.h"

namespace vst2test {
namespace {

using vexo::testing::FakeConfig;
using vexo::testing::FakePlugin;

// Parameter 0 set by the host stays inside the plug-in until the test lets it go; the callback
// fires after that, on the host's thread.
class HoldingPlugin : public FakePlugin {
public:
    HoldingPlugin() : FakePlugin(FakeConfig{}) {}
    void setParameter(int32_t index, float value) override {
        if (index == 0) {
            held.set_value();
            release.get_future().wait();
        }
        vexo::ParameterChange change{index, value};
        callCallback(vexo::CALLBACK_PARAMETER_CHANGED, nullptr, &change, sizeof change,
                     vexo::EXT_READ | vexo::EXT_NOTIFY);
    }
    std::promise<void> held, release;
};

TEST(Vst2Threads, AHeldHostSetHidesNothingOnAnotherThread) {
    ScriptedHost host;
    auto* plugin = new HoldingPlugin;
    Effect effect((new vexo::vst2::VST2WrapperEffect(ScriptedHost::callback, plugin))->getAeffect());
    std::thread audio([&] { effect->setParameter(effect.get(), 0, 0.9f); });
    plugin->held.get_future().wait();
    // The editor's edit, while the host's set is still under way on the other thread.
    plugin->setParameter(1, 0.4f);
    plugin->release.set_value();
    audio.join();
    const auto automate = host.callsOf(master::Automate);
    ASSERT_EQ(automate.size(), 1u);
    EXPECT_EQ(automate[0].index, 1);
    EXPECT_EQ(automate[0].thread, std::this_thread::get_id());
}

TEST(Vst2Threads, AudioAndMainThreadsRunTogether) {
    ScriptedHost host;
    auto* fx = new vexo::vst2::VST2WrapperEffect(ScriptedHost::callback, vexo::createPluginInstance());
    Effect effect(fx->getAeffect());
    effect.start(48000.0f, 256);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        Channels in = testSignal(2, 256), out(2, std::vector<float>(256));
        while (!stop.load()) {
            effect.replacing(in, out, 256);
            effect->setParameter(effect.get(), 2, 0.3f);
        }
    });
    for (int i = 0; i < 200; ++i) {
        fx->getPlugin()->setParameter(0, static_cast<float>(i % 10) / 10.0f);  // the editor
        effect.text(op::GetParamDisplay, 0);
        fx->guiDirtyFlag().exchange(false);  // the editor's timer
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(host.count(master::Automate), 200);  // every editor change, and none of the host's
}

}  // namespace
}  // namespace vst2test
